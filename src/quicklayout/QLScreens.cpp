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

} // namespace

QList<QLScreenRecord> QLScreens() {
    Displays &displays = LYPlatform().displays();
    const QList<LYScreen> screens = displays.screens();
    QList<QLScreenRecord> records;
    for (const LYScreen &screen : screens) {
        const std::optional<quint32> number = displayNumber(screen.number);
        // A display the system gives no UUID has the empty id.
        records.append(QLScreenRecord{
            number ? displays.uuid(*number) : QString(),
            screen.localizedName.isEmpty() ? QStringLiteral("显示器") : screen.localizedName,
            LYTopLeftFrame(screen.visibleFrame, screens), LYTopLeftFrame(screen.frame, screens)});
    }
    return records;
}
