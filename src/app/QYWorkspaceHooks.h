#pragma once

#include "app/QYPermissionStatus.h"

#include <functional>

// What the delegate asks of the menus, the status item and the workspace
// window, which their own code fills in before launch. An empty hook does
// nothing (a question answers NO), so the shell runs without a window.
struct QYWorkspaceHooks {
    // A stand-in for the whole interface (tests of the shell alone): when set,
    // launch calls it instead of building the menus and the workspace window.
    std::function<void()> makeUserInterface;
    // Shows the workspace on a page: 0 app switching, 1 window layouts, ...
    std::function<void(int section)> showSection;
    // The layouts page follows the store and the displays.
    std::function<void()> refresh;
    // The general-settings page is left and disabled while an operation runs.
    std::function<void()> freezeSettings;
    std::function<void()> saveMainWindowFrame;
    std::function<bool()> workspaceVisible;
    std::function<void(const QYPermissionStatus &status)> showPermission;
    // After each run-log line, with its text alone: the status label, the
    // page's selection state and the run-log view follow it.
    std::function<void(const QString &text)> logAppended;
    // Stores every application's windows into the current layout.
    std::function<void()> storeAll;
    // The status item's menu at the pointer.
    std::function<void()> showMenu;
    // Selects the layout's row on the layouts page and commits its display arrangement.
    std::function<void(int row)> activateProfileAtRow;
    // The general settings changed: the status item stays shown.
    std::function<void()> settingsChanged;
    // The update controller changed: the About page and the status menu follow.
    std::function<void()> refreshUpdateControls;
};
