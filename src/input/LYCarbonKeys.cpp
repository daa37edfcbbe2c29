#include "input/LYCarbonKeys.h"

#include "platform/HotKeys.h"
#include "platform/VirtualKeys.h"

std::optional<QString> LYReservedCommandForKeyCode(quint32 keyCode, quint32 modifiers) {
    if (modifiers != LYCarbonCommandKey)
        return std::nullopt;
    switch (keyCode) {
    case LYKeyW:
        return QStringLiteral("⌘W 关闭窗口");
    case LYKeyM:
        return QStringLiteral("⌘M 最小化窗口");
    case LYKeyQ:
        return QStringLiteral("⌘Q 退出应用");
    default:
        return std::nullopt;
    }
}
