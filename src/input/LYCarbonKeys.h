#pragma once

#include <QString>
#include <optional>

// Key combinations in the form every conflict check passes between features:
// a virtual key code with Carbon modifier masks (command 256, shift 512,
// option 2048, control 4096); the conversions to and from event flags are the
// hot-key service's. Any thread.

// The window and application commands no feature may take: ⌘W, ⌘M and ⌘Q
// with Command alone. Answers their text ("⌘W（Ctrl+W）关闭窗口"), or nothing
// for any other combination.
std::optional<QString> LYReservedCommandForKeyCode(quint32 keyCode, quint32 modifiers);
