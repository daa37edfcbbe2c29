#pragma once

#include <QString>
#include <optional>

// Key combinations in the form every conflict check passes between features:
// a virtual key code with Carbon modifier masks (command 256, shift 512,
// option 2048, control 4096). Any thread.

// The Carbon masks of event modifier flags; Caps Lock, Function and device
// bits are dropped.
quint32 LYCarbonModifiersForNative(quint64 flags);
// The event modifier flags of Carbon masks, for LYShortcutTitle.
quint64 LYNativeFlagsForCarbon(quint32 modifiers);

// The window and application commands no feature may take: ⌘W, ⌘M and ⌘Q
// with Command alone. Answers their text, or nothing for any other combination.
std::optional<QString> LYReservedCommandForKeyCode(quint32 keyCode, quint32 modifiers);
