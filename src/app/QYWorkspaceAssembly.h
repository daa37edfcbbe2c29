#pragma once

#include "app/QYMenuCommands.h"
#include "app/QYStatusMenu.h"

#include <QString>
#include <functional>
#include <memory>

class LYAppSwitcher;
class LYDockPreviewPage;
class LYSerialQueue;
class LYUpdateController;
class LYWindowSwitcherPage;
class QWidget;
class QYAboutPage;
class QYApplicationHiding;
class QYEngine;
class QYEngineCapture;
class QYHelpWindow;
class QYOverlayCoordinator;
class QYProfileManager;
class QYRestoreOrchestrator;
class QYRunLog;
class QYSavedLayoutsPage;
class QYSettingsController;
class QYShellAlerts;
class QYStatusItem;
class QYWindowShortcuts;
class QYWheelNeedsFocus;
class QYWindowStoring;
class QYWorkspaceWindow;
struct QYFeatureSet;
struct QYPermissionStatus;
struct QYShellState;
struct QYWorkspaceHooks;

// The delegate's objects the interface is built on. They outlive the
// assembly. A pointer left null is a part not in this build: what depends on
// it stays empty or does nothing.
struct QYWorkspaceContext {
    QYWorkspaceHooks &hooks;
    QYShellState &state;
    QYRunLog &log;
    QYShellAlerts &alerts;
    QYOverlayCoordinator &overlay;
    QYFeatureSet &features;
    QYEngine &engine;
    LYSerialQueue &workQueue;
    QYRestoreOrchestrator *restore = nullptr;
    QYSettingsController *settings = nullptr;
    LYUpdateController *updateController = nullptr;
    LYAppSwitcher *appSwitcher = nullptr;
    LYWindowSwitcherPage *windowSwitcherPage = nullptr;
    LYDockPreviewPage *dockPreviewPage = nullptr;
    // The delegate's own operations.
    std::function<void(const QString &action)> performAction{};
    // The user asks to quit; the delegate may refuse.
    std::function<void()> terminate{};
    std::function<void()> refreshPermission{};
};

// Builds the shell's whole interface once at launch: the main menu, the status
// item, the saved-layouts page with storing and profile management behind it,
// the workspace window with the features' pages, the quick-start window, the
// own keyboard shortcuts and the wheel rule of every page. It fills the
// delegate's hooks and the shell's questions about windows, and connects every
// command to the object that carries it out; the decisions stay in those
// objects. Main thread only.
class QYWorkspaceAssembly {
  public:
    explicit QYWorkspaceAssembly(QYWorkspaceContext context);
    ~QYWorkspaceAssembly();
    QYWorkspaceAssembly(const QYWorkspaceAssembly &) = delete;
    QYWorkspaceAssembly &operator=(const QYWorkspaceAssembly &) = delete;

    QYWorkspaceWindow &workspace() { return *workspace_; }
    QYSavedLayoutsPage &page() { return *page_; }
    QYWindowStoring &storing() { return *storing_; }
    QYProfileManager &profiles() { return *profiles_; }
    QYStatusItem &statusItem() { return *statusItem_; }
    const QYMenuCommands &commands() const { return commands_; }
    // Null until the quick-start window is first asked for.
    QYHelpWindow *helpWindow() const { return helpWindow_; }
    // Null without an update controller.
    QYAboutPage *aboutPage() const { return aboutPage_; }

    // The workspace window's sheet (a dialog of the layouts page, an alert
    // attached to it), or null.
    QWidget *attachedSheet() const;
    QYStatusMenuState statusMenuState() const;

  private:
    void fillCommands();
    void buildPage();
    void buildWorkspace();
    void buildStoring();
    void buildProfileManager();
    void installShortcuts();
    void fillHooks();
    void logAppended(const QString &text);
    void showPermission(const QYPermissionStatus &status);
    void showSection(int section);
    void showLogs();
    void quickStart();
    void hideApplication();
    void refreshUpdateControls();
    bool busy() const;
    bool windowSwitcherEnabled() const;
    bool dockPreviewEnabled() const;
    void cancelSwitchingOverlays();

    QYWorkspaceContext context_;
    QYMenuCommands commands_;
    // First, so that every control of the pages is made under it.
    std::unique_ptr<QYWheelNeedsFocus> wheelRule_;
    std::unique_ptr<QYEngineCapture> capture_;
    std::unique_ptr<QYSavedLayoutsPage> page_;
    std::unique_ptr<QYProfileManager> profiles_;
    std::unique_ptr<QYWindowStoring> storing_;
    std::unique_ptr<QYStatusItem> statusItem_;
    std::unique_ptr<QYWorkspaceWindow> workspace_;
    std::unique_ptr<QYWindowShortcuts> shortcuts_;
    std::unique_ptr<QYApplicationHiding> hiding_;
    QYAboutPage *aboutPage_ = nullptr; // a page of the workspace window
    QYHelpWindow *helpWindow_ = nullptr;
};
