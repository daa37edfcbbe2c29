#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The action word of a key pressed over a shown Dock preview: Command-W, -M
// and -Q (Command alone) close, minimize and quit; Tab and Shift-Tab,
// the arrows, Return and Space (with or without Shift) move the selection or
// focus. Caps Lock, Function and the numeric pad do not count; any other
// combination with Control, Option or Command has no action.
std::optional<QString> DPKeyAction(quint16 keyCode, quint64 flags);
