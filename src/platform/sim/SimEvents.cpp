/*
 * Builds the input events that are fed to the simulated stream and translates modifier names to
 * flags and back. The event builders share make() and then fill in what their kind of event needs;
 * the two modifier functions share one table, so they agree on the names.
 */
#include "platform/sim/SimEvents.h"

#include <array>
#include <utility>

namespace {

// The order here is the order in which SimModifierNames() lists the names.
const std::array<std::pair<const char *, quint64>, 4> kModifiers{{{"command", LYEventFlagCommand},
                                                                  {"option", LYEventFlagOption},
                                                                  {"control", LYEventFlagControl},
                                                                  {"shift", LYEventFlagShift}}};

// Fields not set here keep the defaults of InputEvent.
InputEvent make(quint32 type, quint16 keyCode, quint64 flags) {
    InputEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.flags = flags;
    return event;
}

qint64 buttonOf(quint32 type) {
    switch (type) {
    case LYEventLeftMouseDown:
    case LYEventLeftMouseUp:
        return 0;
    case LYEventRightMouseDown:
    case LYEventRightMouseUp:
        return 1;
    default:
        // Covers every type not named above, moves included.
        return 2;
    }
}

} // namespace

InputEvent SimKeyDown(quint16 keyCode, quint64 flags, bool autorepeat) {
    InputEvent event = make(LYEventKeyDown, keyCode, flags);
    event.autorepeat = autorepeat ? 1 : 0;
    return event;
}

InputEvent SimKeyUp(quint16 keyCode, quint64 flags) {
    return make(LYEventKeyUp, keyCode, flags);
}

InputEvent SimFlagsChanged(quint64 flags) {
    return make(LYEventFlagsChanged, 0, flags);
}

// A negative button picks the type's usual one (left, right, middle).
InputEvent SimMouse(quint32 type, QPointF location, qint64 button) {
    InputEvent event = make(type, 0, 0);
    event.location = location;
    // A right button down with -1 gets button 1; with 3 it keeps 3.
    event.buttonNumber = button < 0 ? buttonOf(type) : button;
    return event;
}

InputEvent SimScroll(double deltaY) {
    InputEvent event = make(LYEventScrollWheel, 0, 0);
    event.scrollDeltaY = deltaY;
    // Both deltas get the same value, so readers of either see the same scroll.
    event.scrollLineDeltaY = deltaY;
    return event;
}

// The match is exact, case included; 0 means an unknown name.
quint64 SimModifierFlag(const QString &name) {
    for (const auto &[text, flag] : kModifiers)
        if (name == QLatin1String(text))
            return flag;
    return 0;
}

// Bits outside the table are dropped, so turning the names back into flags may give fewer bits.
QStringList SimModifierNames(quint64 flags) {
    QStringList names;
    for (const auto &[text, flag] : kModifiers)
        if (flags & flag)
            names << QString::fromLatin1(text);
    return names;
}
