#pragma once

#include <QString>
#include <functional>

// The commands the menus, the toolbar item and the own keyboard shortcuts
// invoke. The delegate fills them once at launch; an empty one does nothing.
// Main thread only.
struct QYMenuCommands {
    using Command = std::function<void()>;

    Command about, checkForUpdates, quickStart;
    // Pages of the workspace window.
    Command showSwitcher, showMain, showFocus, settings, showWindowSwitcherSettings, showDockSettings,
        showLogs;
    // The window switcher for all windows or the current application's; the app bar preview.
    Command showAllWindows, showApplicationWindows, previewSwitcher;
    // Saving all windows into the current configuration's layout.
    Command storeAll;
    // A named action ("restoreAll", "storeAll", "menu").
    std::function<void(const QString &action)> menuAction;
    // The features' switches.
    Command toggleAppSwitcher, toggleWindowSwitcher, toggleDockPreview, toggleFocus;
    // Hide the application; ask it to terminate (the delegate may refuse).
    Command hide, terminate;

    static void run(const Command &command) {
        if (command)
            command();
    }
};
