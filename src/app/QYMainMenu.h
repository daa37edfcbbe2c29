#pragma once

#include "app/QYMenuCommands.h"

#include <functional>

class QMenuBar;

// The main menu of the program's windows. Key equivalents use Qt's Control
// modifier, which stands in for Command in the program's own windows. The
// edit items go to the focused widget, as the first responder would.
class QYMainMenu {
  public:
    // canCheckForUpdates decides "检查更新…" each time the application menu opens.
    static QMenuBar *make(const QYMenuCommands &commands, std::function<bool()> canCheckForUpdates);
};
