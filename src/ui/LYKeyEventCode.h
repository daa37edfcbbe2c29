#pragma once

#include "platform/InputEvent.h"

#include <Qt>
#include <optional>

class QKeyEvent;

// The program's own windows get Qt key events; the features read keys as the
// session's event stream has them: virtual key codes of the ANSI keyboard and
// event modifier flags. On Linux Qt's Control modifier stands in for Command,
// Qt's Meta (either Super key) for Control and Alt for Option.

// A key press (a shortcut override counts as one) as a key-down event, a
// release as a key-up; a modifier key alone as a flags change. Nothing for
// other events and for keys without a virtual key code.
std::optional<InputEvent> LYInputEventForKey(const QKeyEvent *event);
// The event modifier flags of Qt's keyboard modifiers.
quint64 LYEventFlagsForModifiers(Qt::KeyboardModifiers modifiers);
