#pragma once

#include "app/QYMenuCommands.h"

#include <QList>
#include <QString>
#include <optional>

class QMenu;

// What the status menu shows depends on, read afresh each time it opens.
struct QYStatusMenuState {
    bool busy = false;
    bool sessionActive = true;
    bool canCheckForUpdates = false;
    bool appSwitcherEnabled = false;
    bool windowSwitcherEnabled = false;
    bool dockPreviewEnabled = false;
    bool focusEnabled = false;
};

// One entry of the status menu; an empty title is a separator.
struct QYStatusMenuItem {
    QString title;
    bool enabled = true;
    std::optional<bool> checked; // the features' switches carry a check mark state
    QString representedObject;   // the action name of the two layout items
    QYMenuCommands::Command action;

    bool isSeparator() const { return title.isEmpty(); }
};

// The status menu, rebuilt from nothing every time it opens so that a change
// made elsewhere (a page, a hot key) shows the next time. Holds no state.
class QYStatusMenu {
  public:
    static constexpr int kMinimumWidth = 250;

    static QList<QYStatusMenuItem> items(const QYStatusMenuState &state, const QYMenuCommands &commands);
    // Replaces the menu's actions by the items; enabled states stay as set.
    static void fill(QMenu &menu, const QList<QYStatusMenuItem> &items);
};
