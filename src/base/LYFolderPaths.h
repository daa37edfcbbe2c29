#pragma once

#include <string>

// The folders LYPaths names, as bytes and without Qt, for the guardian
// process. Everything follows the environment at the time of the call.

// The path with "." components, repeated and trailing slashes removed and
// ".." resolved against the components before it (one with none before it
// stays, even at the root), as QDir::cleanPath writes it.
std::string LYCleanPath(const std::string &path);

// $HOME, else the home folder of the user's account entry; cleaned.
std::string LYHomeFolderPath();

// The value of an XDG folder variable when it is absolute (cleaned), else the
// fallback below the home folder.
std::string LYEnvironmentFolderPath(const char *variable, const char *fallbackBelowHome);

// "岚页" inside $XDG_DATA_HOME, else inside ~/.local/share.
std::string LYDataFolderPath();

// "岚页" inside $XDG_CONFIG_HOME, else inside ~/.config.
std::string LYConfigFolderPath();

// "岚页" inside $XDG_STATE_HOME, else inside ~/.local/state.
std::string LYStateFolderPath();

// The names of the hot-key leases in the data folder begin with this.
inline constexpr char LYHotkeyLeaseNamePrefix[] = "window-hotkey-lease-";
