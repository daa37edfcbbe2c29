#include "quicklayout/QLScreens.h"

#include "base/QLNumber.h"
#include "platform/Displays.h"
#include "platform/Platform.h"

namespace {

// The display number the toolkit gives, when it is a usable one.
std::optional<quint32> displayNumber(const QVariant &number) {
    if (!QLNumber(number) || number.toDouble() < 0 || number.toDouble() > 4294967295.0)
        return std::nullopt;
    return quint32(number.toDouble());
}

// A bottom-left frame of the interface as a top-left one; top is the upper
// edge of the first screen.
QRectF flipped(const QRectF &frame, double top) {
    return QRectF(frame.x(), top - (frame.y() + frame.height()), frame.width(), frame.height());
}

} // namespace

QList<QLScreenRecord> QLScreens() {
    Displays &displays = LYPlatform().displays();
    const QList<LYScreen> screens = displays.screens();
    const double top = screens.isEmpty() ? 0 : screens.first().frame.y() + screens.first().frame.height();
    QList<QLScreenRecord> records;
    for (const LYScreen &screen : screens) {
        const std::optional<quint32> number = displayNumber(screen.number);
        // A display the system gives no UUID has the empty id.
        records.append(
            QLScreenRecord{number ? displays.uuid(*number) : QString(),
                           screen.localizedName.isEmpty() ? QStringLiteral("显示器") : screen.localizedName,
                           flipped(screen.visibleFrame, top), flipped(screen.frame, top)});
    }
    return records;
}
