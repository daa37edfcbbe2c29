#pragma once

#include "app/QYConflictChain.h"
#include "app/QYExternalCommandHandler.h"
#include "app/QYFeatureSet.h"
#include "app/QYGates.h"
#include "app/QYInstanceNotices.h"
#include "app/QYOverlayCoordinator.h"
#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "app/QYSignalTermination.h"
#include "app/QYWorkspaceHooks.h"
#include "base/LYNotificationCenter.h"

#include <functional>
#include <memory>
#include <vector>

class LYAppSwitcher;
class LYAppSwitcherFeature;
class LYDockPreview;
class LYDockPreviewFeature;
class LYDockPreviewPage;
class LYFocusDimmer;
class LYFocusDimmerFeature;
class LYGestureDevices;
class LYQuickLayout;
class LYQuickLayoutFeature;
class LYSerialQueue;
class LYTimer;
class LYUpdateController;
class LYWindowSwitcher;
class LYWindowSwitcherFeature;
class QYEngine;
class QYRestoreEngine;
class QYRestoreOrchestrator;
class QYSettingsController;
class QYWorkspaceAssembly;

// The application's delegate: the only object that holds the layouts engine
// and the feature controllers. It creates them in a fixed order, connects
// them through callbacks (features never hold it), installs its observers,
// starts the features, and stops them in a fixed order on termination. The
// decisions live in the coordination, run-log, restore and command classes it
// holds. Main thread only.
class QYAppDelegate {
  public:
    static constexpr double kPermissionInterval = 2.0;

    // The layouts engine's restore operations, once the engine exists; none
    // leaves restoring out of this build.
    using RestoreEngineFactory = std::function<std::unique_ptr<QYRestoreEngine>(QYEngine &)>;

    explicit QYAppDelegate(RestoreEngineFactory makeRestoreEngine = {});
    ~QYAppDelegate();
    QYAppDelegate(const QYAppDelegate &) = delete;
    QYAppDelegate &operator=(const QYAppDelegate &) = delete;

    void applicationDidFinishLaunching();
    // False while an operation runs: the user is told and the program stays.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Every way out goes through quitApplication, whose end of the main loop
    // runs applicationWillTerminate. The user's Quit (menus, Command-Q) asks
    // applicationShouldTerminate first; a termination signal cannot be
    // answered, so it waits for a running operation instead (bounded).
    void terminate();
    void terminateForSignal() { signalTermination_.request(); }
    // A click on the Dock icon: the workspace on the app-switcher page; the
    // system does nothing further.
    bool applicationShouldHandleReopen();
    // Closing the workspace window never quits.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    // A notice of another process: "local.lanye.reopen" from a second launch,
    // or a "lanye:" URL it hands over (or this launch was started with). It is
    // handled from the main loop, URLs one after the other.
    void instanceNotice(const QString &notice) { notices_.push(notice); }
    void handleURL(const QString &url);
    void performAction(const QString &action);

    void log(const QString &text) { log_.log(text); }
    void refreshPermission();

    // Gives the single-instance lock back; set by the process entry, which owns it.
    std::function<void()> releaseInstanceLock;
    // Ends the main loop; set by the process entry, which runs it.
    std::function<void()> quitApplication;
    // Filled by the interface when launch builds it; a test that sets
    // makeUserInterface stands in for the whole interface.
    QYWorkspaceHooks hooks;
    // Null before launch and while a test stands in for it.
    QYWorkspaceAssembly *workspace() { return workspace_.get(); }

    QYShellState &state() { return state_; }
    QYRunLog &runLog() { return log_; }
    QYShellAlerts &alerts() { return alerts_; }
    QYOverlayCoordinator &overlay() { return overlay_; }
    const QYGates &gates() const { return gates_; }
    const QYConflictChain &conflicts() const { return conflicts_; }
    QYFeatureSet &features() { return features_; }
    QYEngine *engine() { return engine_.get(); }
    QYRestoreOrchestrator *restore() { return restore_.get(); }

    // What the workspace window and its pages are built on; each exists from
    // its launch step on and lives until the delegate goes (null before).
    LYAppSwitcher *switcher();
    LYQuickLayout *quickLayout();
    LYFocusDimmer *focusDimmer();
    LYWindowSwitcher *windowSwitcher();
    LYDockPreview *dockPreview();
    LYDockPreviewPage *dockPreviewPage() { return dockPreviewPage_.get(); }
    QYSettingsController *preferences() { return preferences_.get(); }
    LYUpdateController *updateController() { return updateController_.get(); }
    // "local.lanye.operations": captures and restores, one at a time while busy.
    LYSerialQueue *workQueue() { return workQueue_.get(); }

  private:
    void createEngine();
    void createRestore();
    void createCommands();
    void createAppSwitcher();
    void createQuickLayout();
    void createWindowSwitcher();
    void createDockPreview();
    // The login session as the event hub last read it, for the panels.
    void setPanelsSessionAvailable(bool available);
    void listenForOtherInstances();
    void createSettings();
    void createFocusDimmer();
    void createDockPreviewPage();
    void createUpdateController();
    // The menus, the status item and the workspace window with its pages.
    void makeUserInterface();
    void observe();
    // Files the features refuse, from the first one they read.
    void logFileRefusals();
    void showSection(int section);
    void reopenFromOtherInstance();

    RestoreEngineFactory makeRestoreEngine_;
    QYShellState state_;
    QYFeatureSet features_;
    QYRunLog log_;
    QYOverlayCoordinator overlay_{features_};
    QYGates gates_{state_, features_, overlay_};
    QYShellAlerts alerts_{[this] { overlay_.cancelSwitchingOverlays(); }};
    std::unique_ptr<QYEngine> engine_;
    QYConflictChain conflicts_;
    std::unique_ptr<LYSerialQueue> workQueue_;
    std::unique_ptr<QYRestoreEngine> restoreEngine_;
    std::unique_ptr<QYRestoreOrchestrator> restore_;
    std::unique_ptr<QYExternalCommandHandler> commands_;
    // The features and controllers go before the shell objects their callbacks reach.
    std::unique_ptr<LYAppSwitcherFeature> appSwitcher_;
    std::unique_ptr<LYQuickLayoutFeature> quickLayout_;
    // The trackpad, shared by the window switcher's and the Dock preview's gestures.
    std::shared_ptr<LYGestureDevices> gestureDevices_;
    std::unique_ptr<LYWindowSwitcherFeature> windowSwitcher_;
    std::unique_ptr<QYSettingsController> preferences_;
    std::unique_ptr<LYFocusDimmerFeature> focusDimmer_;
    std::unique_ptr<LYDockPreviewFeature> dockPreview_;
    // The Dock preview's page, on the preview's store and media backend.
    std::unique_ptr<LYDockPreviewPage> dockPreviewPage_;
    std::unique_ptr<LYUpdateController> updateController_;
    std::shared_ptr<LYTimer> permissionTimer_;
    std::vector<std::pair<LYNotificationCenter *, LYNotificationCenter::Token>> observers_;
    QYSignalTermination signalTermination_{[this] { return state_.busy; },
                                           [this] {
                                               if (quitApplication)
                                                   quitApplication();
                                           }};
    QYInstanceNotices notices_{{[this] { reopenFromOtherInstance(); },
                                [this](const QString &url) { handleURL(url); },
                                [this](const QString &line) { log(line); }}};
    // Last: the interface goes first and leaves the hooks empty.
    std::unique_ptr<QYWorkspaceAssembly> workspace_;
};
