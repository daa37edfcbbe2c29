#include "dockpreview/DPKeys.h"

#include "platform/InputEvent.h"

namespace {

constexpr quint16 kW = 13, kM = 46, kQ = 12, kTab = 48, kLeft = 123, kRight = 124, kDown = 125, kUp = 126,
                  kReturn = 36, kSpace = 49;

} // namespace

std::optional<QString> DPKeyAction(quint16 keyCode, quint64 flags) {
    const quint64 held = flags & LYEventModifierMask;
    if (held == LYEventFlagCommand) {
        switch (keyCode) {
        case kW:
            return QStringLiteral("close");
        case kM:
            return QStringLiteral("minimize");
        case kQ:
            return QStringLiteral("quitApp");
        default:
            return std::nullopt;
        }
    }
    if (held & ~LYEventFlagShift)
        return std::nullopt;
    const bool shift = held == LYEventFlagShift;
    switch (keyCode) {
    case kTab:
        return shift ? QStringLiteral("previous") : QStringLiteral("next");
    case kLeft:
        return QStringLiteral("previous");
    case kRight:
        return QStringLiteral("next");
    case kDown:
        return QStringLiteral("down");
    case kUp:
        return QStringLiteral("up");
    case kReturn:
    case kSpace:
        return QStringLiteral("focus");
    default:
        return std::nullopt;
    }
}
