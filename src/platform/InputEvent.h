#pragma once

#include <QPointF>
#include <QtGlobal>

// Event type numbers as the window server numbers them.
inline constexpr quint32 LYEventLeftMouseDown = 1;
inline constexpr quint32 LYEventLeftMouseUp = 2;
inline constexpr quint32 LYEventRightMouseDown = 3;
inline constexpr quint32 LYEventRightMouseUp = 4;
inline constexpr quint32 LYEventMouseMoved = 5;
inline constexpr quint32 LYEventLeftMouseDragged = 6;
inline constexpr quint32 LYEventRightMouseDragged = 7;
inline constexpr quint32 LYEventKeyDown = 10;
inline constexpr quint32 LYEventKeyUp = 11;
inline constexpr quint32 LYEventFlagsChanged = 12;
inline constexpr quint32 LYEventScrollWheel = 22;
inline constexpr quint32 LYEventOtherMouseDown = 25;
inline constexpr quint32 LYEventOtherMouseUp = 26;
inline constexpr quint32 LYEventOtherMouseDragged = 27;
// Notices a tap receives when the system disabled it: the two largest values
// of the 32-bit type.
inline constexpr quint32 LYEventTapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr quint32 LYEventTapDisabledByUserInput = 0xFFFFFFFF;

// Modifier flag bits of an event.
inline constexpr quint64 LYEventFlagCapsLock = 0x10000;
inline constexpr quint64 LYEventFlagShift = 0x20000;
inline constexpr quint64 LYEventFlagControl = 0x40000;
inline constexpr quint64 LYEventFlagOption = 0x80000;
inline constexpr quint64 LYEventFlagCommand = 0x100000;
inline constexpr quint64 LYEventFlagFunction = 0x800000;
// Shift, Control, Option and Command: the bits a combination is compared on.
inline constexpr quint64 LYEventModifierMask = 0x1E0000;

// The bit of a type in a tap's event mask.
constexpr quint64 LYEventMaskBit(quint32 type) {
    return quint64(1) << type;
}

// One input event as a tap sees it. A tap passes an event unchanged or
// swallows it; nothing in this program alters one.
struct InputEvent {
    quint32 type = 0;
    quint16 keyCode = 0;     // keyboard events: the virtual key code of the physical key
    quint64 flags = 0;       // modifier flags
    QPointF location;        // global, origin at the top left of the main display, y down
    qint64 buttonNumber = 0; // mouse events: 0 left, 1 right, 2 and up other buttons
    double scrollDeltaY = 0; // scroll wheel: vertical point delta
    double scrollLineDeltaY = 0;
    quint64 timestamp = 0;     // nanoseconds of uptime
    qint64 autorepeat = 0;     // key down: non-zero for a keyboard auto-repeat
    qint64 sourceUserData = 0; // set by whoever posted the event
};
