/*
 * Looks a combination up among the reserved commands and joins the shortcut's name and the action
 * into one text.
 */
#include "input/LYCarbonKeys.h"

#include "input/LYKeyNames.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"
#include "platform/VirtualKeys.h"

std::optional<QString> LYReservedCommandForKeyCode(quint32 keyCode, quint32 modifiers) {
    // The whole mask is compared: 256 passes, 768 (Command and Shift) does not.
    if (modifiers != LYCarbonCommandKey)
        return std::nullopt;
    // LYShortcutName() is given an event flag here, not the Carbon mask.
    const auto named = [](const char *key, const char *action) {
        return LYShortcutName(LYEventFlagCommand, QString::fromLatin1(key)) + QString::fromUtf8(action);
    };
    switch (keyCode) {
    case LYKeyW:
        return named("W", "关闭窗口");
    case LYKeyM:
        return named("M", "最小化窗口");
    case LYKeyQ:
        return named("Q", "退出应用");
    default:
        return std::nullopt;
    }
}
