/*
 * Supplies the rows of the mouse-map pop-ups and turns a stored setting into the index of the
 * entry to show.
 */
#include "preview/PreviewPopupChoices.h"

#include "base/QLNumber.h"
#include "preview/PreviewActionName.h"

namespace {

constexpr PreviewMouseRow kMouseRows[] = {
    {"middle", "鼠标中键"}, {"right", "鼠标右键"},      {"scrollUp", "向上滚动"}, {"scrollDown", "向下滚动"},
    {"left", "向左轻扫"},   {"rightSwipe", "向右轻扫"}, {"up", "向上轻扫"},       {"down", "向下轻扫"}};

// Far beyond any pop-up's entries; keeps the conversion to int defined.
constexpr double kMostEntries = 1000;

} // namespace

std::span<const PreviewMouseRow> PreviewMouseRows() {
    return kMouseRows;
}

int PreviewPopupIndex(const QJsonValue &value, int firstValue) {
    if (value.isString())
        return int(PreviewActionNames().indexOf(value.toString()));
    if (!QLNumber(value))
        return -1;
    // With firstValue 2, a stored 3 gives entry 1; a fraction is cut off, and anything below
    // firstValue gives -1.
    const double index = value.toDouble() - firstValue;
    return index >= 0 && index < kMostEntries ? int(index) : -1;
}
