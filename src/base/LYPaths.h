#pragma once

#include "base/LYError.h"

#include <QString>

// Where the program keeps and finds files. Everything follows the environment
// at the time of the call, so tests point HOME and XDG_* at temporary folders.

// $XDG_DATA_HOME, else ~/.local/share: the stand-in for Application Support.
QString LYApplicationSupportFolder();

// "岚页" inside LYApplicationSupportFolder(); not created by this call.
QString LYDataFolder();

// LYDataFolder() + "/" + name.
QString LYDataFile(const QString &name);

// Creates the data folder (and missing parents) with mode 0700 for the folder
// itself; an existing folder is fine. The description is the system's text.
bool LYEnsureDataFolder(LYError *error);

// The program's configuration folder: $XDG_CONFIG_HOME/岚页 (XDG_CONFIG_HOME
// defaults to ~/.config).
QString LYConfigFolder();

// The program's own preferences (the workspace window's frame), in
// LYConfigFolder().
QString LYDefaultsFile();

// Other applications' preference domains: LYConfigFolder() + "/preferences".
QString LYPreferencesFolder();

// "岚页" inside $XDG_STATE_HOME (else ~/.local/state): state that outlives a
// run but is not the user's data, such as the simulated desktop's settings.
QString LYStateFolder();

// The user's home folder ($HOME).
QString LYHomeFolder();
