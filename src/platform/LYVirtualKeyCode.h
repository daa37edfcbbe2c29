#pragma once

#include <QtGlobal>
#include <optional>

// The virtual key code of a Qt key, as the ANSI keyboard places the keys
// (VirtualKeys.h names the ones the features use), shifted symbols included
// ("!" is the 1 key); nothing for keys the table does not know.
std::optional<quint16> LYVirtualKeyCode(int qtKey);
