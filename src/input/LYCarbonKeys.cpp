#include "input/LYCarbonKeys.h"

#include "platform/HotKeys.h"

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
