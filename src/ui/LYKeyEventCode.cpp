#include "ui/LYKeyEventCode.h"

#include "platform/LYVirtualKeyCode.h"

#include <QKeyEvent>

namespace {

// The flag a modifier key itself stands for; 0 for every other key.
quint64 modifierKeyFlag(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Control:
        return LYEventFlagCommand;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return LYEventFlagControl;
    case Qt::Key_Alt:
        return LYEventFlagOption;
    case Qt::Key_Shift:
        return LYEventFlagShift;
    case Qt::Key_CapsLock:
        return LYEventFlagCapsLock;
    default:
        return 0;
    }
}

} // namespace

quint64 LYEventFlagsForModifiers(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= LYEventFlagCommand;
    if (modifiers & Qt::MetaModifier)
        flags |= LYEventFlagControl;
    if (modifiers & Qt::AltModifier)
        flags |= LYEventFlagOption;
    if (modifiers & Qt::ShiftModifier)
        flags |= LYEventFlagShift;
    return flags;
}

std::optional<InputEvent> LYInputEventForKey(const QKeyEvent *event) {
    const std::optional<quint16> code = LYVirtualKeyCode(event->key());
    if (!code)
        return std::nullopt;
    const bool press = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (!press && event->type() != QEvent::KeyRelease)
        return std::nullopt;
    InputEvent key;
    key.keyCode = *code;
    key.flags = LYEventFlagsForModifiers(event->modifiers());
    // A modifier key changes the flags; the event carries them as they are
    // after the change, whatever Qt reports for the key itself.
    if (const quint64 own = modifierKeyFlag(event->key())) {
        key.type = LYEventFlagsChanged;
        key.flags = press ? key.flags | own : key.flags & ~own;
    } else {
        key.type = press ? LYEventKeyDown : LYEventKeyUp;
    }
    key.autorepeat = event->isAutoRepeat() ? 1 : 0;
    return key;
}
