#include "input/LYCarbonKeys.h"

#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

namespace {

struct FlagConversion {
    quint64 flag;
    quint32 carbon;
};

constexpr FlagConversion LYFlagConversions[] = {
    {LYEventFlagControl, LYCarbonControlKey},
    {LYEventFlagOption, LYCarbonOptionKey},
    {LYEventFlagShift, LYCarbonShiftKey},
    {LYEventFlagCommand, LYCarbonCommandKey},
};

} // namespace

quint32 LYCarbonModifiersForNative(quint64 flags) {
    quint32 carbon = 0;
    for (const FlagConversion &conversion : LYFlagConversions)
        if (flags & conversion.flag)
            carbon |= conversion.carbon;
    return carbon;
}

quint64 LYNativeFlagsForCarbon(quint32 modifiers) {
    quint64 flags = 0;
    for (const FlagConversion &conversion : LYFlagConversions)
        if (modifiers & conversion.carbon)
            flags |= conversion.flag;
    return flags;
}

std::optional<QString> LYReservedCommandForKeyCode(quint32 keyCode, quint32 modifiers) {
    if (modifiers != LYCarbonCommandKey)
        return std::nullopt;
    switch (keyCode) {
    case 13:
        return QStringLiteral("⌘W 关闭窗口");
    case 46:
        return QStringLiteral("⌘M 最小化窗口");
    case 12:
        return QStringLiteral("⌘Q 退出应用");
    default:
        return std::nullopt;
    }
}
