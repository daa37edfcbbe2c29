/*
 * Maps a key and its modifiers to an action word in two stages: Command alone has its own small
 * table, then the keys that work bare or with Shift are looked up.
 */
#include "dockpreview/DPKeys.h"

#include "platform/InputEvent.h"
#include "platform/VirtualKeys.h"

std::optional<QString> DPKeyAction(quint16 keyCode, quint64 flags) {
    const quint64 held = flags & LYEventModifierMask;
    if (held == LYEventFlagCommand) {
        switch (keyCode) {
        case LYKeyW:
            return QStringLiteral("close");
        case LYKeyM:
            return QStringLiteral("minimize");
        case LYKeyQ:
            return QStringLiteral("quitApp");
        default:
            return std::nullopt;
        }
    }
    // Command with Shift misses the exact match above and ends here, as do Control and Option;
    // past this line held is zero or Shift alone.
    if (held & ~LYEventFlagShift)
        return std::nullopt;
    const bool shift = held == LYEventFlagShift;
    switch (keyCode) {
    case LYKeyTab:
        return shift ? QStringLiteral("previous") : QStringLiteral("next");
    case LYKeyLeftArrow:
        return QStringLiteral("previous");
    case LYKeyRightArrow:
        return QStringLiteral("next");
    case LYKeyDownArrow:
        return QStringLiteral("down");
    case LYKeyUpArrow:
        return QStringLiteral("up");
    case LYKeyReturn:
    case LYKeySpace:
        return QStringLiteral("focus");
    default:
        return std::nullopt;
    }
}
