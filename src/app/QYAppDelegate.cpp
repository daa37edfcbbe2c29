/*
 * Creates the program's long-lived objects, connects them and shuts them down. At launch the
 * engine, the features and the update controller are made in order of dependency, then the
 * callbacks are wired, the interface is built, and only then are the features started. The objects
 * are owned here while features_ holds plain pointers to them, so a pointer must be cleared before
 * its feature is destroyed. Notices from the workspace, other instances and external commands
 * arrive through observers and the instance channel and end in commands_, restore_ or
 * showSection(). Restoring is optional: without a factory restore_ stays null, and its users here
 * test for that.
 */
#include "app/QYAppDelegate.h"

#include "app/LYAppSwitcherFeature.h"
#include "app/LYDockPreviewFeature.h"
#include "app/LYFocusDimmerFeature.h"
#include "app/LYQuickLayoutFeature.h"
#include "app/LYUpdateController.h"
#include "app/LYWindowSwitcherFeature.h"
#include "app/QYExternalCommand.h"
#include "app/QYFeatureWiring.h"
#include "app/QYLayoutsMigration.h"
#include "app/QYRestoreEngine.h"
#include "app/QYRestoreOrchestrator.h"
#include "app/QYWorkspaceAssembly.h"
#include "base/Dispatch.h"
#include "base/LYDataFileNames.h"
#include "base/LYFileRefusals.h"
#include "base/LYPaths.h"
#include "dockpreview/LYDockPreviewPage.h"
#include "input/LYGestureDevices.h"
#include "input/LYWindowGestures.h"
#include "layouts/QYEngine.h"
#include "layouts/QYSettingsController.h"
#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/InstanceChannel.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYApplicationTermination.h"
#include "windowswitcher/LYWindowHotkeys.h"
#include "windowswitcher/WSDocument.h"

#include <QDebug>

namespace {

// Section numbers as handed to hooks.showSection; whoever sets that hook has to number the
// sections the same way.
constexpr int kSwitcherSection = 0;
constexpr int kLayoutsSection = 1;
// The package manager brings new versions: this build never updates itself.
constexpr bool kOnlineUpdates = false;

// Calling an empty std::function throws, and the hooks are optional, so an unset one is skipped.
void call(const std::function<void()> &fn) {
    if (fn)
        fn();
}

} // namespace

// The function given to conflicts_ reads engine_ when it is called. engine_ is still null here and
// is made in createEngine(), so the settings must not be asked for before that.
QYAppDelegate::QYAppDelegate(RestoreEngineFactory makeRestoreEngine)
    : makeRestoreEngine_(std::move(makeRestoreEngine)),
      conflicts_(features_, [this]() -> const QJsonObject & { return engine_->settings(); }) {
    // Looks the hook up at each append, so one set after construction is served as well.
    log_.onAppend = [this](const QString &text) {
        if (hooks.logAppended)
            hooks.logAppended(text);
    };
    // Quitting by this road passes through terminate() and is therefore refused while an operation
    // is running.
    QYSetTerminationRoad([this] { terminate(); });
}

QYAppDelegate::~QYAppDelegate() {
    // The road, the observers and the timer all hold functions that capture this object, so they
    // are cut off before any member is destroyed.
    QYSetTerminationRoad(nullptr);
    // Tokens are kept with their centre because the observers are spread over the default centre
    // and the workspace's own.
    for (const auto &[center, token] : observers_)
        center->removeObserver(token);
    if (permissionTimer_)
        permissionTimer_->invalidate();
    // The overlay features go in the reverse order of their making, each taken
    // out of the set first: one that is open stops through the overlay
    // arbitration, which must reach only features still there.
    dockPreviewPage_.reset(); // edits the preview's store
    features_.dockPreview = nullptr;
    dockPreview_.reset();
    features_.windowSwitcher = nullptr;
    windowSwitcher_.reset();
}

// The order of the steps carries dependencies: the settings need the engine and commands_, the
// dock preview needs the gesture devices made with the window switcher, and the interface is
// handed pointers to what exists by then. Move a step only after checking what it dereferences.
void QYAppDelegate::applicationDidFinishLaunching() {
    // Comes first, so that files refused during the migration or while the engine loads are logged
    // too.
    logFileRefusals();
    // Runs before createEngine() opens the layouts file, so that layouts copied by the migration
    // are there to be loaded.
    const QYLayoutsMigration migration = QYLayoutsMigration::run();
    createEngine();
    createAppSwitcher();
    listenForOtherInstances();
    createQuickLayout();
    createSettings();
    createFocusDimmer();
    createWindowSwitcher();
    createDockPreview();
    // The callbacks among the features that exist in this build; nothing
    // starts before all of them are set.
    QYFeatureWiring::wire(features_, overlay_, gates_, conflicts_,
                          [this](const QString &line) { log(line); });
    LYAppSwitcher &switcher = appSwitcher_->switcher();
    // Takes the finished set, so it follows the creation of the features.
    QYFeatureWiring::wireEventHub(switcher.callbacks, switcher.onWillActivateApplication, features_);
    createUpdateController();

    // A hook can supply another interface in place of the default one. Either is made before the
    // observers, the permission timer and the features start, so their first reports find
    // something to show them.
    if (hooks.makeUserInterface)
        hooks.makeUserInterface();
    else
        makeUserInterface();
    observe();
    permissionTimer_ = LYTimer::scheduled(kPermissionInterval, true, [this] { refreshPermission(); });
    QYFeatureWiring::start(features_);
    showSection(kSwitcherSection);

    log(migration.LYImportedLayouts
            ? QStringLiteral("已复制栖影现有布局，后续使用独立数据；原快捷键需重新设置。")
            : QStringLiteral("统一工作空间已启动。应用切换与窗口布局在左侧切换。"));
    if (!migration.LYImportWarning.isEmpty())
        alerts_.message(QStringLiteral("布局迁移提示"), migration.LYImportWarning);
    if (!engine_->loadWarning().isEmpty()) {
        alerts_.message(QStringLiteral("数据读取提示"), engine_->loadWarning());
        engine_->loadWarningShown();
    }
    // Last, once the launch alerts are dismissed.
    updateController_->start();
    // The process's own trace on standard error, which process tests read.
    qInfo("岚页已启动");
}

void QYAppDelegate::createEngine() {
    engine_ = std::make_unique<QYEngine>(LYDataFile(LYLayoutsFileName));
    state_.sessionActive = true;
    // Must exist before createRestore(), which hands the queue to the orchestrator.
    workQueue_ = std::make_unique<LYSerialQueue>(QStringLiteral("local.lanye.operations"));
    // The factory decides whether this run can restore at all; without it the restore command does
    // nothing and observe() leaves out the workspace notices.
    if (makeRestoreEngine_)
        createRestore();
    createCommands();
}

void QYAppDelegate::createRestore() {
    restoreEngine_ = makeRestoreEngine_(*engine_);
    // The hooks are given by position. The first closes the switching overlays before it freezes
    // the settings; the last passes session availability on to the panels. Hooks of this object
    // are looked up when called, so they may be set after this point.
    restore_ = std::make_unique<QYRestoreOrchestrator>(
        state_, *restoreEngine_, log_, alerts_, *workQueue_,
        QYRestoreOrchestrator::Hooks{[this] {
                                         overlay_.cancelSwitchingOverlays();
                                         call(hooks.freezeSettings);
                                     },
                                     [this] { call(hooks.refresh); }, [this] { overlay_.cancelPanels(); },
                                     [this](bool available) { setPanelsSessionAvailable(available); }});
    // Records the fingerprint at launch as the last one, which gives later comparisons a starting
    // value.
    restore_->setLastFingerprint(restoreEngine_->currentFingerprint());
}

void QYAppDelegate::createCommands() {
    // The actions are given by position, so their order must match the members of Actions. They
    // look up restore_ and the hooks when they run, not now.
    commands_ = std::make_unique<QYExternalCommandHandler>(
        state_, log_, alerts_,
        QYExternalCommandHandler::Actions{[this] { showSection(kLayoutsSection); },
                                          [this] {
                                              if (restore_)
                                                  restore_->restore(std::nullopt, 0,
                                                                    QStringLiteral("manual"));
                                          },
                                          [this] { call(hooks.storeAll); }, [this] { call(hooks.showMenu); },
                                          [this](int row) {
                                              // Tested here because call() takes only functions
                                              // without arguments.
                                              if (hooks.activateProfileAtRow)
                                                  hooks.activateProfileAtRow(row);
                                          },
                                          [this]() -> const QJsonArray & { return engine_->profiles(); }});
}

void QYAppDelegate::createAppSwitcher() {
    appSwitcher_ = std::make_unique<LYAppSwitcherFeature>();
    // The set gets a plain pointer and ownership stays with the member; the other features are
    // entered in the same way.
    features_.appSwitcher = appSwitcher_.get();
    // With restoring, the orchestrator hears of the change first and reaches the panels through
    // its last hook; without it the panels are told directly. The choice is made at each call.
    appSwitcher_->switcher().callbacks.onSessionAvailabilityChanged = [this](bool available) {
        if (restore_)
            restore_->sessionAvailabilityChanged(available);
        else
            setPanelsSessionAvailable(available);
    };
}

void QYAppDelegate::createQuickLayout() {
    quickLayout_ = std::make_unique<LYQuickLayoutFeature>(LYDataFile(LYQuickLayoutFileName));
    features_.quickLayout = quickLayout_.get();
}

void QYAppDelegate::createFocusDimmer() {
    focusDimmer_ = std::make_unique<LYFocusDimmerFeature>();
    features_.focusDimmer = focusDimmer_.get();
    // notices_ keeps this function, so it looks the dimmer up each time and does nothing when
    // there is none.
    notices_.setFocusSnapshot([this] {
        if (focusDimmer_)
            focusDimmer_->dimmer().performanceSnapshotRequested();
    });
}

void QYAppDelegate::createWindowSwitcher() {
    // createDockPreview() builds its own gestures on these same devices, so this method has to run
    // first.
    gestureDevices_ = LYGestureDevices::make();
    LYWindowSwitcher::Parts parts;
    parts.gestures = std::make_unique<LYWindowGestures>(gestureDevices_);
    // A factory and not an object: the hot keys come into being when the switcher calls it.
    parts.makeHotkeys = [] { return std::make_unique<LYWindowHotkeys>(); };
    windowSwitcher_ =
        std::make_unique<LYWindowSwitcherFeature>(LYDataFile(LYWindowSwitcherFileName), std::move(parts));
    features_.windowSwitcher = windowSwitcher_.get();
}

void QYAppDelegate::createDockPreview() {
    dockPreview_ =
        std::make_unique<LYDockPreviewFeature>(std::make_unique<LYWindowGestures>(gestureDevices_));
    features_.dockPreview = dockPreview_.get();
    createDockPreviewPage();
}

// The page edits the preview's own store ("dock-preview.json"), whose saves
// the preview applies; the page's alerts close the preview first.
void QYAppDelegate::createDockPreviewPage() {
    // The functions below capture this reference, so the page must go before the preview; the
    // destructor resets them in that order.
    LYDockPreview &dock = dockPreview_->preview();
    LYDockPreviewPage::Preview preview{
        .cancel = [&dock] { dock.cancel(); },
        .enabledChanged = {},
        .previewPermissionGranted = [&dock] { return dock.catalog().previewPermissionGranted(); },
        .requestAutomation =
            [&dock](const QString &bundleID, LYDockMedia::AutomationCompletion completion) {
                dock.media().requestAutomationForBundleID(bundleID, std::move(completion));
            },
    };
    dockPreviewPage_ = std::make_unique<LYDockPreviewPage>(dock.store(), std::move(preview));
    LYDockPreviewPage *page = dockPreviewPage_.get();
    dock.store().onWillAlert = [page] { page->cancel(); };
    dock.store().alertWindow = [page] { return page->sheetWindow(); };
}

void QYAppDelegate::setPanelsSessionAvailable(bool available) {
    // A null entry is skipped. The destructor relies on this: it clears each pointer before it
    // destroys the feature.
    for (LYFeatureController *panel : {features_.dockPreview, features_.windowSwitcher})
        if (panel)
            panel->setSessionAvailable(available);
}

void QYAppDelegate::listenForOtherInstances() {
    InstanceChannel &channel = LYPlatform().instanceChannel();
    // Set before listen(), so a notice that arrives as soon as listening begins finds its handler.
    channel.onNotification = [this](const QString &notice) { notices_.push(notice); };
    // Without the channel a second launch cannot bring this one forward; the
    // program itself still works.
    QString message;
    if (!channel.listen(&message))
        qWarning().noquote() << message;
}

// Its layout hot keys are registered as it is made; they run the same
// actions as the status menu and the external commands.
void QYAppDelegate::createSettings() {
    // The actions end in commands_, which createEngine() has already made by now.
    preferences_ = std::make_unique<QYSettingsController>(
        *engine_, [this](const QString &action) { performAction(action); },
        [this] { call(hooks.settingsChanged); });
    preferences_->shortcutConflict = [this](quint32 keyCode, quint32 modifiers) {
        return conflicts_.forGeneralSettings(keyCode, modifiers);
    };
}

void QYAppDelegate::createUpdateController() {
    // With kOnlineUpdates false, LYUpdateConfigurationIssue() returns at its first test. start()
    // therefore only publishes that text, no updater is created, and available() stays false.
    updateController_ = std::make_unique<LYUpdateController>(kOnlineUpdates);
    updateController_->onChange = [this] { call(hooks.refreshUpdateControls); };
    updateController_->canProceed = [this] { return gates_.updateCanProceed(); };
}

// Null until the feature is made, like the four accessors that follow, so callers have to test the
// result.
LYAppSwitcher *QYAppDelegate::switcher() {
    return appSwitcher_ ? &appSwitcher_->switcher() : nullptr;
}

LYQuickLayout *QYAppDelegate::quickLayout() {
    return quickLayout_ ? &quickLayout_->quickLayout() : nullptr;
}

LYFocusDimmer *QYAppDelegate::focusDimmer() {
    return focusDimmer_ ? &focusDimmer_->dimmer() : nullptr;
}

LYWindowSwitcher *QYAppDelegate::windowSwitcher() {
    return windowSwitcher_ ? &windowSwitcher_->switcher() : nullptr;
}

LYDockPreview *QYAppDelegate::dockPreview() {
    return dockPreview_ ? &dockPreview_->preview() : nullptr;
}

void QYAppDelegate::makeUserInterface() {
    // The context takes references to members and plain pointers as they are at this moment, so
    // the engine, the queue and the features must exist by now. A null restore tells the assembly
    // that this run cannot restore.
    workspace_ = std::make_unique<QYWorkspaceAssembly>(QYWorkspaceContext{
        .hooks = hooks,
        .state = state_,
        .log = log_,
        .alerts = alerts_,
        .overlay = overlay_,
        .features = features_,
        .engine = *engine_,
        .workQueue = *workQueue_,
        .restore = restore_.get(),
        .settings = preferences_.get(),
        .updateController = updateController_.get(),
        .appSwitcher = switcher(),
        .windowSwitcherPage = windowSwitcher_ ? &windowSwitcher_->switcher().settingsPage() : nullptr,
        .dockPreviewPage = dockPreviewPage_.get(),
        .performAction = [this](const QString &action) { performAction(action); },
        .terminate = [this] { terminate(); },
        .refreshPermission = [this] { refreshPermission(); },
    });
}

void QYAppDelegate::observe() {
    LYNotificationCenter &center = LYNotificationCenter::defaultCenter();
    // This observer and the next are needed in every run; those below the test of restore_ serve
    // restoring only.
    observers_.emplace_back(
        &center, center.addObserver(
                     QYExternalCommandNotification, nullptr, [this](const LYNotification &notification) {
                         commands_->handle(QYExternalCommand::fromUserInfo(notification.userInfo));
                     }));
    observers_.emplace_back(
        &center, center.addObserver(LYApplicationShouldHandleReopenNotification, nullptr,
                                    [this](const LYNotification &) { applicationShouldHandleReopen(); }));
    if (!restore_)
        return;
    LYNotificationCenter &workspace = LYPlatform().workspace().notificationCenter();
    // Registers a handler and keeps its token with its source, so that the destructor removes it
    // from the right centre.
    const auto on = [this](LYNotificationCenter &source, const QString &name,
                           LYNotificationCenter::Handler fn) {
        observers_.emplace_back(&source, source.addObserver(name, nullptr, std::move(fn)));
    };
    on(workspace, LYWorkspaceDidLaunchApplication, [this](const LYNotification &notification) {
        // A notice without the process identifier is passed on as 0.
        restore_->appLaunched(notification.userInfo.value(LYWorkspaceApplicationPIDKey).toInt());
    });
    on(workspace, LYWorkspaceDidWake, [this](const LYNotification &) { restore_->woke(); });
    on(workspace, LYWorkspaceSessionDidResignActive,
       [this](const LYNotification &) { restore_->sessionInactive(); });
    // The session's regain arrives through the app switcher's session check.
    on(center, LYScreenParametersDidChangeNotification,
       [this](const LYNotification &) { restore_->screensChanged(); });
}

void QYAppDelegate::logFileRefusals() {
    LYNotificationCenter &center = LYNotificationCenter::defaultCenter();
    observers_.emplace_back(
        &center,
        center.addObserver(LYFileRefusedNotification, nullptr, [this](const LYNotification &notification) {
            log(notification.userInfo.value("text").toString());
        }));
}

// Runs a main-queue turn after the notice arrived.
void QYAppDelegate::reopenFromOtherInstance() {
    qInfo("收到 local.lanye.reopen");
    showSection(kSwitcherSection);
}

bool QYAppDelegate::applicationShouldHandleReopen() {
    showSection(kSwitcherSection);
    // The section has been shown here; false says that no default reopening is wanted, as in
    // AppKit's delegate method of this name. The observer ignores the value.
    return false;
}

void QYAppDelegate::handleURL(const QString &url) {
    // commands_ is made in createEngine(), so neither this nor performAction() may be called
    // before the launch has got that far.
    commands_->handleURL(url);
}

void QYAppDelegate::performAction(const QString &action) {
    commands_->performAction(action);
}

void QYAppDelegate::showSection(int section) {
    // Without the hook the request is dropped; it is not kept for an interface made later.
    if (hooks.showSection)
        hooks.showSection(section);
}

void QYAppDelegate::refreshPermission() {
    // The timer calls this repeatedly, so the permissions are not even read while the workspace is
    // hidden or nobody shows them.
    if (!QYShellState::ask(hooks.workspaceVisible) || !hooks.showPermission)
        return;
    hooks.showPermission(QYPermissionStatus::read(LYPlatform().accessibility(), LYPlatform().workspace()));
}

bool QYAppDelegate::applicationShouldTerminate() {
    // busy marks a save or restore under way. Quitting is refused with a message, not postponed,
    // so the user has to ask again.
    if (!state_.busy)
        return true;
    alerts_.message(QStringLiteral("操作尚未完成"), QStringLiteral("请等待本次保存或恢复结束后再退出。"));
    return false;
}

void QYAppDelegate::terminate() {
    // Only asks for the end of the program; the shutdown work itself is in
    // applicationWillTerminate().
    if (applicationShouldTerminate())
        call(quitApplication);
}

void QYAppDelegate::applicationWillTerminate() {
    // The frame is saved first, before the features are stopped.
    call(hooks.saveMainWindowFrame);
    QYFeatureWiring::stop(features_);
    InstanceChannel &channel = LYPlatform().instanceChannel();
    channel.stopListening();
    // The channel belongs to the platform and its handler captures this object, so the handler is
    // removed as well as the listening stopped.
    channel.onNotification = nullptr;
    // While an operation runs on the work queue the store on disk stays as it is.
    if (engine_ && !state_.busy)
        engine_->save(nullptr);
    // Released after the save, so that another instance that takes the lock does not read the
    // store while this one is still writing it.
    if (releaseInstanceLock)
        releaseInstanceLock();
    // The process's own trace on standard error, which process tests read.
    qInfo("岚页已退出");
}
