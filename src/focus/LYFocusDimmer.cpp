#include "focus/LYFocusDimmer.h"

#include "base/LYActivationNotices.h"
#include "base/LYPaths.h"
#include "focus/FDOwnWindow.h"
#include "focus/FDPanelRenderer.h"
#include "focus/FDPerformanceReport.h"
#include "focus/FDScreenDescriptor.h"
#include "focus/FDSettings.h"
#include "focus/FDSnapshotReader.h"
#include "focus/FDTrace.h"
#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/EventTap.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <algorithm>
#include <limits>

namespace {

constexpr double kFastWindow = 0.5;
constexpr double kOwnActivationValidation = 0.75;
// How long another application's focus is not read after this program
// announced the activation of one of its own windows.
constexpr double kOwnActivationPending = 0.6;
constexpr double kUnreadableGrace = 0.35;
constexpr double kRefreshSpacing = 0.1;
constexpr double kSoonest = 0.001;
constexpr double kRetryDelay = 0.008;
constexpr double kReportSpacing = 5;
constexpr double kSnapshotRequestSpacing = 0.5;
constexpr double kPointerRetry = 0.06;
// How long the cached pointer stack predicts a press: 0.75 s, or 2.25 s
// while the window-server events are live and report no change.
constexpr double kFreshPointerStack = 0.75;
constexpr double kQuietPointerStack = 2.25;

const QString kDisabled = QStringLiteral("专注遮罩已关闭");
const QString kStopped = QStringLiteral("专注遮罩已停止");
const QString kNoTarget = QStringLiteral("当前应用已排除或没有可用窗口，已撤下遮罩");
const QString kConfirmingDesktops = QStringLiteral("正在确认系统桌面归属…");
const QString kNoOwnWindow = QStringLiteral("当前没有可用窗口，已撤下遮罩");
const QString kConfirmingOrder = QStringLiteral("正在确认窗口层级…");
const QString kNoScreenWindow = QStringLiteral("当前屏幕没有可用窗口，已撤下遮罩");
const QString kSessionPaused = QStringLiteral("锁屏或休眠期间已撤下遮罩");
const QString kMissionControl = QStringLiteral("调度中心中已暂停专注遮罩");

std::optional<qint32> namedProcess(const LYNotification &notification) {
    const auto pid = FDIdentifier(notification.userInfo.value(LYWorkspaceApplicationPIDKey),
                                  std::numeric_limits<qint32>::max());
    return pid ? std::optional(qint32(*pid)) : std::nullopt;
}

qint32 ownProcess() {
    return LYPlatform().workspace().processIdentifier();
}

bool sessionReady() {
    Session &session = LYPlatform().session();
    return LYSessionUsable(session.currentDictionary(), session.effectiveUserID());
}

QString shownText(const QJsonObject &configuration) {
    return QStringLiteral("已启用专注遮罩 · %1% · %2")
        .arg(QString::number(configuration.value("intensity").toDouble() * 100, 'f', 0),
             configuration.value("independentScreens").toBool() ? QStringLiteral("每屏独立突出窗口")
                                                                : QStringLiteral("突出当前焦点窗口"));
}

QString bundleOf(qint32 pid) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
    return app ? app->bundleIdentifier : QString();
}

std::optional<QRectF> ownFrame(quint32 number) {
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number == number)
            return window.frame;
    return std::nullopt;
}

} // namespace

// The application and process whose focus a read looks for, and the
// previewed window when the focus is the switcher's.
struct LYFocusDimmer::Target {
    std::optional<LYRunningApplication> application{};
    qint32 process = 0;
    quint32 preview = 0;
};

LYFocusDimmer::LYFocusDimmer() : LYFocusDimmer(LYDataFile(LYFocusFileName)) {}

LYFocusDimmer::LYFocusDimmer(const QString &dataURL, std::unique_ptr<FDRenderer> renderer)
    : store_(dataURL), renderer_(renderer ? std::move(renderer) : makePanelRenderer()),
      maintenance_([this, alive = std::weak_ptr<int>(alive_)] {
          if (!alive.expired())
              tick(true);
      }) {
    displayGeometry_ = FDDisplayGeometry();
    statusSummary_ = store_.loadWarning().isEmpty() ? kDisabled : store_.loadWarning();
    store_.onCommitted = [this](bool) { committed(); };
    store_.alertWindow = [this] { return page_.sheetWindow(); };
}

std::unique_ptr<FDRenderer> LYFocusDimmer::makePanelRenderer() {
    auto panels = std::make_unique<FDPanelRenderer>();
    panels->configuration = [this] { return store_.configuration(); };
    panels->ownActivationValidationUntil = [this] { return ownActivationValidationUntil_; };
    panels->scheduleRetry = [this] { scheduleRetry(); };
    panelRenderer_ = panels.get();
    return panels;
}

// A placement in its grace after an anchor change is checked again soon.
void LYFocusDimmer::scheduleRetry() {
    LYMainAfter(kRetryDelay, [this, alive = std::weak_ptr<int>(alive_), generation = generation_] {
        if (!alive.expired() && started_ && generation == generation_)
            tick();
    });
}

LYFocusDimmer::~LYFocusDimmer() {
    onDiagnostic = nullptr;
    onChange = nullptr;
    onPresentationSuspended = nullptr;
    stop();
}

// --- lifecycle

void LYFocusDimmer::start() {
    if (started_)
        return;
    started_ = true;
    displayDescriptorsCache_.reset();
    observedDirty_ = true;
    missionControl_.markDirty();
    lastSnapshotAt_ = 0;
    windowEvents_ = LYFocusEvents::make();
    windowEvents_->onChange = [this, alive = std::weak_ptr<int>(alive_)](bool surface, bool semantic) {
        if (!alive.expired())
            windowServerChanged(surface, semantic);
    };
    startEventsIfEnabled();
    maintenance_.start();
    installMouseMonitors();
    probeDesktopAtStart();

    LYNotificationCenter &workspace = LYPlatform().workspace().notificationCenter();
    observe(workspace, LYWorkspaceScreenDidLock, [this](const LYNotification &) { screenLockChanged(true); });
    observe(workspace, LYWorkspaceScreenDidUnlock,
            [this](const LYNotification &) { screenLockChanged(false); });
    observe(workspace, LYWorkspaceWillSleep, [this](const LYNotification &) { pauseForSystem(true); });
    observe(workspace, LYWorkspaceSessionDidResignActive,
            [this](const LYNotification &) { pauseForSystem(false); });
    for (const QString &name : {LYWorkspaceDidWake, LYWorkspaceSessionDidBecomeActive})
        observe(workspace, name, [this](const LYNotification &) { resumeForSystem(); });
    observe(workspace, LYWorkspaceActiveSpaceDidChange, [this](const LYNotification &) { spaceChanged(); });
    observe(workspace, LYWorkspaceDidActivateApplication,
            [this](const LYNotification &notification) { frontChanged(notification); });
    for (const QString &name : {LYWorkspaceDidLaunchApplication, LYWorkspaceDidTerminateApplication})
        observe(workspace, name,
                [this](const LYNotification &notification) { windowOwnerChanged(notification, false); });
    for (const QString &name : {LYWorkspaceDidHideApplication, LYWorkspaceDidUnhideApplication})
        observe(workspace, name,
                [this](const LYNotification &notification) { windowOwnerChanged(notification, true); });
    observe(workspace, LYWorkspaceAccessibilityDisplayOptionsDidChange, [this](const LYNotification &) {
        if (panelRenderer_)
            panelRenderer_->accessibilityChanged();
    });
    // The program's own window is announced by name; the program coming to
    // the front by the application's notice, without a window.
    for (const QString &name : {LYWindowWillActivateNotification, LYApplicationWillBecomeActiveNotification})
        observe(LYNotificationCenter::defaultCenter(), name,
                [this](const LYNotification &notification) { prepareOwnActivation(notification); });
    observe(LYNotificationCenter::defaultCenter(), QYWindowDidMoveNotification,
            [this](const LYNotification &notification) { ownWindowGeometryChanged(notification); });
    observe(LYNotificationCenter::defaultCenter(), LYExternalWindowWillActivateNotification,
            [this](const LYNotification &notification) { prepareExternalActivation(notification); });
    observe(LYNotificationCenter::defaultCenter(), LYScreenParametersDidChangeNotification,
            [this](const LYNotification &) { displayChanged(); });

    maintenance_.setInterval(kFDFastInterval);
    tick();
}

void LYFocusDimmer::stop() {
    started_ = false;
    if (windowEvents_)
        windowEvents_->stop();
    windowEvents_.reset();
    observedRefreshPending_ = false;
    dropPointerProbe();
    missionControlShowing_ = false;
    desktopScreens_.clear();
    desktopEvidence_.clear();
    steadyPlanStartedAt_ = 0;
    windowOwnerStates_ = std::make_shared<FDOwnerStates>();
    windowSwitcherActive_ = false;
    windowSwitcherPreviewID_ = 0;
    windowSwitcherPreviewPID_ = 0;
    ++generation_;
    maintenance_.stop();
    for (const auto &[center, token] : observers_)
        center->removeObserver(token);
    observers_.clear();
    globalMouseMonitor_.reset();
    localMouseMonitor_.reset();
    renderer_->discardPanels();
    status(kStopped);
}

void LYFocusDimmer::observe(LYNotificationCenter &center, const QString &name,
                            LYNotificationCenter::Handler handler) {
    observers_.emplace_back(&center, center.addObserver(name, nullptr, std::move(handler)));
}

// --- events

void LYFocusDimmer::frontChanged(const LYNotification &notification) {
    ++activationSerial_;
    if (const std::optional<qint32> pid = namedProcess(notification))
        ownActivationValidationUntil_ = *pid == ownProcess() ? LYUptime() + kOwnActivationValidation : 0;
    // The current dimming stays until the new focus is read.
    refocus();
}

void LYFocusDimmer::prepareExternalActivation(const LYNotification &notification) {
    const QVariantMap &info = notification.userInfo;
    const std::optional<quint64> window = FDIdentifier(info.value("windowID"), 0xFFFFFFFFu);
    const std::optional<quint64> pid = FDIdentifier(info.value("pid"), std::numeric_limits<qint32>::max());
    std::optional<FDWindowRow> found;
    for (const FDWindowRow &row : renderer_->latestNativeStack())
        if (window ? row.id == *window : (pid && row.pid == qint32(*pid) && row.layer == 0)) {
            found = row;
            break;
        }
    std::optional<FDWindowRow> target = found;
    if (window && pid && info.contains("rect"))
        target = FDWindowRow{.id = quint32(*window),
                             .pid = qint32(*pid),
                             .layer = 0,
                             .rect = FDRect(info.value("rect")),
                             .alpha = 1,
                             .onScreen = true,
                             .bundleID = found && found->pid == qint32(*pid) ? found->bundleID : QString()};
    if (target && prefadeAllowed(target->bundleID))
        renderer_->prepareUniformTarget(*target);
    ownActivationPendingUntil_ = 0;
    ownActivationValidationUntil_ = 0;
    ++generation_;
}

// The interface frame of the display holding the window's centre.
std::optional<QRectF> LYFocusDimmer::displayFrameOf(const QList<FDScreenContext> &screens,
                                                    const QWidget *window) {
    const QPointF centre = window->frameGeometry().toRectF().center();
    for (const FDScreenContext &screen : screens)
        if (screen.cg.contains(centre))
            return screen.ns;
    return std::nullopt;
}

// A moved parent drags its panels along; one that left its display lets
// them go and is rendered anew.
void LYFocusDimmer::ownWindowGeometryChanged(const LYNotification &notification) {
    const QList<QWidget *> windows = QYRegisteredWindows();
    const auto moved = std::find(windows.begin(), windows.end(), notification.object);
    if (!started_ || moved == windows.end() ||
        renderer_->panelWindowIDs().contains(QYOwnWindowNumber(*moved)))
        return;
    if (renderer_->ownWindowGeometryChanged(*moved, displayFrameOf(screenSnapshot(), *moved))) {
        ++generation_;
        tick();
    }
}

void LYFocusDimmer::prepareOwnActivation(const LYNotification &notification) {
    const QJsonArray excluded = store_.configuration().value("excludedApplications").toArray();
    const std::optional<LYRunningApplication> own = LYPlatform().workspace().runningApplication(ownProcess());
    if (!started_ || !isEnabled() || !sessionAvailable_ || latches_.sleeping ||
        excluded.contains(own ? own->bundleIdentifier : QString()) || suspendForMissionControl())
        return;
    const QList<QWidget *> windows = QYRegisteredWindows();
    const auto posted = std::find(windows.begin(), windows.end(), notification.object);
    QWidget *anchor =
        FDNativeGroupAnchor(posted != windows.end() ? *posted
                                                    : FDChooseOwnWindow(QApplication::activeWindow(),
                                                                        QYMainWindow(), page_.host()));
    if (!anchor || !anchor->isVisible() || QYWindowLevel(anchor) > LYFloatingWindowLevel ||
        anchor->isMinimized())
        return;
    ++generation_;
    ownActivationPendingUntil_ = LYUptime() + kOwnActivationPending;
    const QList<quint64> spaces = spaceBridge_.spacesForWindow(QYOwnWindowNumber(anchor));
    const QList<FDScreenContext> screens = screenSnapshot();
    const std::optional<QRectF> display = displayFrameOf(screens, anchor);
    if (!display)
        return;
    QList<FDScreenContext> contexts;
    for (const FDScreenContext &screen : screens)
        if (screen.ns == *display &&
            (!screen.spaceID || (screen.isCurrent.value_or(false) && spaces.contains(*screen.spaceID))))
            contexts.append(screen);
    renderer_->prepareOwnActivation(anchor, contexts);
}

bool LYFocusDimmer::prefadeAllowed(const QString &bundleID) const {
    const QJsonObject &configuration = store_.configuration();
    const QJsonArray excluded = configuration.value("excludedApplications").toArray();
    return started_ && isEnabled() && sessionAvailable_ && !latches_.sleeping && !missionControlShowing_ &&
           !LYPlatform().session().reduceMotion() && configuration.value("animation").toDouble() > 0 &&
           !configuration.value("multiFocus").toBool() &&
           (excluded.isEmpty() || (!bundleID.isEmpty() && !excluded.contains(bundleID)));
}

// Panels, desktop state and pending pointer work stay: the rescan decides.
void LYFocusDimmer::spaceChanged() {
    if (panelRenderer_)
        panelRenderer_->spaceChanged();
    refocus();
}

void LYFocusDimmer::windowOwnerChanged(const LYNotification &notification, bool hiddenOrShown) {
    const std::optional<qint32> pid = namedProcess(notification);
    if (!pid)
        return;
    // Ordered with the reads, which alone touch the entries.
    queue_.async([states = windowOwnerStates_, pid = *pid] { states->remove(pid); });
    if (hiddenOrShown) {
        ++generation_;
        tick();
    }
}

void LYFocusDimmer::displayChanged() {
    displayDescriptorsCache_.reset();
    QVariantList geometry = FDDisplayGeometry();
    if (geometry != displayGeometry_) {
        dropPointerProbe();
        displayGeometry_ = std::move(geometry);
    }
    refocus();
}

void LYFocusDimmer::windowGeometryDidChange() {
    focusCache_ = std::make_shared<FDFocusCache>();
    refocus();
}

void LYFocusDimmer::refocus() {
    ++generation_;
    unreadableSince_ = 0;
    tick();
}

void LYFocusDimmer::setWindowSwitcherActive(bool active) {
    if (active == windowSwitcherActive_)
        return;
    windowSwitcherActive_ = active;
    windowSwitcherPreviewID_ = 0;
    windowSwitcherPreviewPID_ = 0;
    refocus();
}

void LYFocusDimmer::setWindowSwitcherPreviewWindow(quint32 windowNumber, qint32 processID) {
    if (!windowSwitcherActive_)
        return;
    if (windowNumber == 0 || processID < 1)
        windowNumber = 0, processID = 0;
    if (windowNumber == windowSwitcherPreviewID_ && processID == windowSwitcherPreviewPID_)
        return;
    windowSwitcherPreviewID_ = windowNumber;
    windowSwitcherPreviewPID_ = processID;
    refocus();
}

void LYFocusDimmer::windowServerChanged(bool surface, bool semantic) {
    if (!started_ || !isEnabled() || !sessionAvailable_ || latches_.sleeping)
        return;
    observedDirty_ = true;
    if (surface)
        missionControl_.surfaceChanged(LYUptime());
    if (semantic) {
        ++generation_;
        observedUrgent_ = true;
    }
    requestObservedRefresh();
}

void LYFocusDimmer::committed() {
    ++generation_;
    page_.syncControls();
    if (started_ && windowEvents_ && !isEnabled())
        windowEvents_->stop();
    if (sessionAvailable_ && !latches_.sleeping)
        startEventsIfEnabled();
    if (!isEnabled())
        renderer_->withdrawPanels();
    tick();
    if (onChange)
        onChange();
}

// --- the tick

void LYFocusDimmer::tick(bool allowingIdleDeferral) {
    if (!started_)
        return;
    writePerformanceCounters();
    const double now = LYUptime();
    if (allowingIdleDeferral) {
        ++periodicTicks_;
    } else {
        observedDirty_ = true;
        missionControl_.markDirty();
        fastMaintenanceUntil_ = now + kFastWindow;
        maintenance_.setInterval(kFDFastInterval);
    }
    decide(allowingIdleDeferral, now, buttonDown());
    updateMaintenanceTimer();
}

void LYFocusDimmer::decide(bool allowingIdleDeferral, double now, bool button) {
    const std::optional<QString> reason = hardPauseReason();
    guardSuspended_ = reason.has_value();
    if (reason) {
        steadyPlanStartedAt_ = 0;
        ++generation_;
        renderer_->hidePanels();
        status(*reason);
        return;
    }
    if (!isEnabled()) {
        steadyPlanStartedAt_ = 0;
        ++generation_;
        renderer_->withdrawPanels();
        status(kDisabled);
        return;
    }
    if (suspendForMissionControl()) {
        steadyPlanStartedAt_ = 0;
        return;
    }
    if (allowingIdleDeferral &&
        FDDefersIdle({.buttonDown = button,
                      .steadyPlanStartedAt = steadyPlanStartedAt_,
                      .reliable = eventsReliable(),
                      .dirty = observedDirty_,
                      .lastSnapshotAt = lastSnapshotAt_,
                      .secondsSinceKeyDown = LYPlatform().eventTap().secondsSinceLastKeyDown(),
                      .now = now})) {
        ++deferredSnapshots_;
        return;
    }
    steadyPlanStartedAt_ = 0;
    const std::optional<Target> focus = target();
    // A read at a time; the result of the one in flight ticks again when stale.
    if (focus && !inFlight_)
        launch(*focus, now);
}

// The focus target, or nothing when the tick ends here: held, withdrawn.
std::optional<LYFocusDimmer::Target> LYFocusDimmer::target() {
    if (windowSwitcherActive_ && !windowSwitcherPreviewID_)
        return std::nullopt; // the picture stays exactly as it is
    Workspace &workspace = LYPlatform().workspace();
    Target focus;
    if (windowSwitcherActive_) {
        focus.process = windowSwitcherPreviewPID_;
        focus.application = workspace.runningApplication(focus.process);
        focus.preview = windowSwitcherPreviewID_;
    } else {
        focus.application = workspace.frontmostApplication();
        focus.process = focus.application ? focus.application->pid : 0;
        if (focus.process != ownProcess() && LYUptime() < ownActivationPendingUntil_)
            return std::nullopt; // the announced own activation comes first
    }
    const QJsonObject &configuration = store_.configuration();
    const bool excluded =
        focus.application && !configuration.value("independentScreens").toBool() &&
        configuration.value("excludedApplications").toArray().contains(focus.application->bundleIdentifier);
    if (!focus.application || focus.process == 0 || focus.application->terminated || excluded) {
        ++generation_;
        renderer_->withdrawPanels();
        status(kNoTarget);
        return std::nullopt;
    }
    return focus;
}

void LYFocusDimmer::launch(const Target &target, double now) {
    const QList<FDScreenContext> screens = screenSnapshot();
    if (screens.isEmpty()) {
        if (LYPlatform().displays().screens().isEmpty())
            renderer_->hidePanels();
        status(kConfirmingDesktops);
        return;
    }
    const QSet<quint32> panels = renderer_->panelWindowIDs();
    QSet<quint32> ignored = panels;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number > 0 && window.ignoresMouseEvents)
            ignored.insert(window.number);
    pointerIgnoredWindowIDs_ = std::make_shared<const QSet<quint32>>(std::move(ignored));
    std::optional<FDFocusHint> hint;
    if (target.preview) {
        hint = FDFocusHint{.id = target.preview};
    } else if (target.process == ownProcess()) {
        QWidget *window =
            FDNativeGroupAnchor(FDChooseOwnWindow(QApplication::activeWindow(), nullptr, nullptr));
        const quint32 number = window ? QYOwnWindowNumber(window) : 0;
        if (!number || panels.contains(number)) {
            transientFocusUnavailable(kNoOwnWindow);
            return;
        }
        hint = FDFocusHint{.id = number, .rect = ownFrame(number)};
    }

    observedDirty_ = false;
    lastSnapshotAt_ = now;
    ++fullSnapshots_;
    inFlight_ = true;
    FDSnapshotRequest request{.hint = hint,
                              .process = target.process,
                              .preview = target.preview,
                              .generation = generation_,
                              .ownProcess = ownProcess(),
                              .configuration = store_.configuration(),
                              .focusCache = focusCache_,
                              .groupCache = windowGroupCache_,
                              .ownerStates = windowOwnerStates_,
                              .leads = leads_.leads(),
                              .desktopScreens = desktopScreens_,
                              .panelIDs = panels,
                              .screens = screens};
    queue_.async([this, alive = std::weak_ptr<int>(alive_), request = std::move(request)] {
        FDSnapshotResult result = FDReadSnapshot(request);
        LYMainAsync([this, alive, result = std::move(result)] {
            if (!alive.expired())
                apply(result);
        });
    });
}

QList<FDScreenContext> LYFocusDimmer::screenSnapshot() {
    return spaceBridge_.contextsForScreens(displayDescriptors()).value_or(QList<FDScreenContext>());
}

const QList<FDScreenDescriptor> &LYFocusDimmer::displayDescriptors() {
    if (!displayDescriptorsCache_)
        displayDescriptorsCache_ = FDDisplayDescriptors();
    return *displayDescriptorsCache_;
}

bool LYFocusDimmer::buttonDown() const {
    EventTap &input = LYPlatform().eventTap();
    return input.mouseButtonDown(0) || input.mouseButtonDown(1);
}

// --- the result

void LYFocusDimmer::apply(const FDSnapshotResult &result) {
    inFlight_ = false;
    if (!started_ || suspendForMissionControl())
        return;
    if (!acceptsResultGeneration(result.generation, result.preview, result.process)) {
        if (windowEvents_ && windowEvents_->active())
            requestObservedRefresh();
        else
            tick();
        return;
    }
    if (!LYPlatform().accessibility().isProcessTrusted() || latches_.sleeping || !sessionReady()) {
        renderer_->hidePanels();
        return;
    }
    if (!result.preview) {
        const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
        if (!front || front->pid != result.process) {
            tick();
            return;
        }
    }
    const QList<FDScreenContext> planned =
        leads_.planningScreens(result.screens, result.candidates, result.focus);
    const QSet<QString> desktops = FDReconciledDesktops(result.desktopScreens, result.focus, planned,
                                                        desktopEvidence_, activationSerial_);
    const FDPlan plan =
        FDPlanForScreens(result.candidates, result.focus, planned, result.configuration, desktops);
    if (!result.independent && (!result.failure.isNull() || plan.isEmpty())) {
        if (!result.preview)
            transientFocusUnavailable(result.failure.isNull() ? kNoScreenWindow : result.failure);
        return;
    }
    unreadableSince_ = 0;
    // A desktop state worked out from a previewed window is never kept.
    if (!result.preview)
        desktopScreens_ = desktops;
    latestPointerStack_ = result.pointerStack;
    nativeStackTime_ = LYUptime();
    if (!renderer_->renderPlan(plan, planned, result.planningStack)) {
        status(kConfirmingOrder);
        return;
    }
    if (renderer_->panelsIdle())
        steadyPlanStartedAt_ = LYUptime();
    if (observedDirty_)
        requestObservedRefresh();
    if (windowEvents_ && windowEvents_->active() && result.windowIDs && !result.windowIDs->isEmpty())
        windowEvents_->watchWindowIDs(*result.windowIDs + LYFocusEvents::ownWindowNumbers());
    status(shownText(store_.configuration()));
    updateMaintenanceTimer();
}

bool LYFocusDimmer::acceptsResultGeneration(quint64 generation, quint32 preview, qint32 process) const {
    if (!started_ || missionControlShowing_ || generation != generation_)
        return false;
    if (preview)
        return windowSwitcherActive_ && preview == windowSwitcherPreviewID_ &&
               process == windowSwitcherPreviewPID_;
    if (process != ownProcess() && LYUptime() < ownActivationPendingUntil_)
        return false;
    return !windowSwitcherActive_;
}

// --- pointer presses

void LYFocusDimmer::dropPointerProbe() {
    ++pointerEpoch_;
    pendingProbe_.reset();
}

bool LYFocusDimmer::pointerUsable() const {
    return started_ && isEnabled() && sessionAvailable_ && !latches_.sleeping && !windowSwitcherActive_;
}

void LYFocusDimmer::observePointerDown(QPointF location, quint64 timestamp) {
    if (!LYIsMainThread()) {
        LYMainAsync([this, alive = std::weak_ptr<int>(alive_), location, timestamp] {
            if (!alive.expired())
                observePointerDown(location, timestamp);
        });
        return;
    }
    // The tap and the monitors report one physical press with one timestamp.
    if (timestamp != 0 && timestamp == lastPointerTimestamp_)
        return;
    lastPointerTimestamp_ = timestamp;
    observePointerPoint(location);
}

void LYFocusDimmer::installMouseMonitors() {
    const auto pressed = [this, alive = std::weak_ptr<int>(alive_)](const InputEvent &event) {
        if (!alive.expired())
            observePointerEvent(event);
    };
    EventTap &tap = LYPlatform().eventTap();
    globalMouseMonitor_ = tap.addGlobalMonitor(LYEventMaskBit(LYEventLeftMouseDown), pressed);
    localMouseMonitor_ = tap.addLocalMonitor(LYEventMaskBit(LYEventLeftMouseDown), pressed);
}

// Started with the Finder in front, the user may be on its desktop: the
// pointer's place is probed once as if pressed there.
void LYFocusDimmer::probeDesktopAtStart() {
    const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
    if (!front || front->bundleIdentifier != FDFinderBundleID)
        return;
    if (const std::optional<QPointF> pointer = LYPlatform().eventTap().pointerLocation())
        observePointerPoint(*pointer);
}

void LYFocusDimmer::observePointerEvent(const InputEvent &event) {
    if (event.type != LYEventLeftMouseDown)
        return;
    preparePointerDown(event.location);
    observePointerDown(event.location, event.timestamp);
}

// Runs inside the tap's callback, where every millisecond delays the click:
// no window-server or Accessibility call, only the cached stack and panels.
void LYFocusDimmer::preparePointerDown(QPointF location) {
    if (!LYIsMainThread() || windowSwitcherActive_ || !pointerStackFresh())
        return;
    QSet<quint32> ignored = *pointerIgnoredWindowIDs_;
    ignored.unite(renderer_->panelWindowIDs());
    const std::optional<FDWindowRow> target =
        FDPointerActivationTarget(latestPointerStack_, ignored, location, ownProcess());
    if (target && prefadeAllowed(target->bundleID))
        renderer_->prepareUniformTarget(*target);
}

// Fresh for 0.75 s, or 2.25 s while the event stream is live and quiet and
// nothing observed is outdated.
bool LYFocusDimmer::pointerStackFresh() const {
    if (nativeStackTime_ < 0)
        return false;
    const double age = LYUptime() - nativeStackTime_;
    if (age < 0)
        return false;
    if (age <= kFreshPointerStack)
        return true;
    const bool quiet = !observedDirty_ && windowEvents_ && windowEvents_->active() &&
                       windowEvents_->receiving() && !windowEvents_->hasPendingEvents();
    return quiet && age <= kQuietPointerStack;
}

void LYFocusDimmer::observePointerPoint(QPointF location) {
    if (!pointerUsable())
        return;
    const std::optional<QString> screen = FDScreenAtPoint(screenSnapshot(), location);
    if (!screen)
        return;
    QSet<quint32> ignored;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number > 0 &&
            (window.ignoresMouseEvents || renderer_->panelWindowIDs().contains(window.number)))
            ignored.insert(window.number);
    pointerIgnoredWindowIDs_ = std::make_shared<const QSet<quint32>>(std::move(ignored));
    ++pointerSerial_;
    latestPointerContext_ = FDPointerContext{renderer_->anchorOf(*screen), activationSerial_};
    pendingProbe_ = PointerProbe{0, *screen, location, pointerSerial_, pointerEpoch_};
    drainPointerProbe();
}

// One hit test at a time; a newer press waits and replaces an older waiting one.
void LYFocusDimmer::drainPointerProbe() {
    if (pointerProbeInFlight_ || !pendingProbe_)
        return;
    const PointerProbe probe = *std::exchange(pendingProbe_, std::nullopt);
    pointerProbeInFlight_ = true;
    pointerQueue_.async([this, alive = std::weak_ptr<int>(alive_), probe, ignored = pointerIgnoredWindowIDs_,
                         own = ownProcess()] {
        const FDPointerKind kind = FDReadPointerHit(probe.point, *ignored, own);
        LYMainAsync([this, alive, probe, kind] {
            if (alive.expired())
                return;
            pointerProbeInFlight_ = false;
            const bool applied = applyPointerKind(kind, probe.screenID, probe.epoch, probe.serial);
            const bool current = started_ && probe.epoch == pointerEpoch_ && probe.serial == pointerSerial_;
            if (!applied && probe.attempt == 0 && current) {
                // Once more, 60 ms later, unless something newer came.
                LYMainAfter(kPointerRetry, [this, alive, probe] {
                    if (alive.expired() || !started_ || probe.epoch != pointerEpoch_ ||
                        probe.serial != pointerSerial_)
                        return;
                    PointerProbe retry = probe;
                    retry.attempt = 1;
                    pendingProbe_ = retry;
                    drainPointerProbe();
                });
            }
            drainPointerProbe();
        });
    });
}

bool LYFocusDimmer::applyPointerKind(FDPointerKind kind, const QString &screenID, quint64 epoch,
                                     quint64 serial) {
    if (!pointerUsable() || kind == FDPointerKind::None || screenID.isEmpty() || epoch != pointerEpoch_ ||
        serial != pointerSerial_)
        return false;
    displayDescriptorsCache_.reset();
    const QList<FDScreenContext> screens = screenSnapshot();
    if (!std::any_of(screens.begin(), screens.end(),
                     [&screenID](const FDScreenContext &c) { return c.id == screenID && c.current(); }))
        return false;
    if (kind == FDPointerKind::Desktop) {
        desktopScreens_.insert(screenID);
        desktopEvidence_.insert(screenID, latestPointerContext_.value_or(FDPointerContext{
                                              renderer_->anchorOf(screenID), activationSerial_}));
        renderer_->withdrawContext(screenID);
    } else {
        desktopScreens_.remove(screenID);
        desktopEvidence_.remove(screenID);
    }
    refocus();
    return true;
}

// --- pauses and status

std::optional<QString> LYFocusDimmer::hardPauseReason() {
    if (store_.loadBlocked())
        return store_.loadWarning().isEmpty() ? QStringLiteral("专注设置不可读，已撤下遮罩")
                                              : store_.loadWarning();
    if (!spaceBridge_.available())
        return QStringLiteral("当前系统桌面接口不可用，专注遮罩已暂停");
    if (!reconcileSession())
        return kSessionPaused;
    if (!LYPlatform().accessibility().isProcessTrusted())
        return QStringLiteral("辅助功能未授权，已撤下遮罩");
    return std::nullopt;
}

bool LYFocusDimmer::reconcileSession() {
    const FDSessionLatches::Reconciled reconciled =
        latches_.reconcile(sessionReady(), LYUptime(), LYSuspendAwareTime());
    if (reconciled.sleepEnded)
        ++generation_;
    const bool usable = reconciled.usable;
    if (usable != sessionAvailable_) {
        // Coming back ticks at once; the generation step after it outdates
        // what that tick started.
        setSessionAvailable(usable);
        ++generation_;
        if (!usable)
            dropPointerProbe();
    }
    return usable;
}

void LYFocusDimmer::setSessionAvailable(bool available) {
    if (available == sessionAvailable_)
        return;
    sessionAvailable_ = available;
    ++generation_;
    if (available) {
        startEventsIfEnabled();
        tick();
        return;
    }
    dropPointerProbe();
    if (windowEvents_)
        windowEvents_->stop();
    renderer_->hidePanels();
    if (onPresentationSuspended)
        onPresentationSuspended();
    status(kSessionPaused);
    updateMaintenanceTimer();
}

void LYFocusDimmer::startEventsIfEnabled() {
    if (started_ && windowEvents_ && isEnabled())
        windowEvents_->start();
}

void LYFocusDimmer::screenLockChanged(bool locked) {
    if (locked) {
        latches_.lockAnnounced(LYUptime());
        setSessionAvailable(false);
        return;
    }
    latches_.screenLockHint = false;
    resumeForSystem();
}

void LYFocusDimmer::pauseForSystem(bool sleep) {
    latches_.paused(sleep);
    setSessionAvailable(false);
}

// The session comes back only through the reconciliation of the tick.
void LYFocusDimmer::resumeForSystem() {
    latches_.resumed(LYUptime());
    displayDescriptorsCache_.reset();
    if (windowEvents_) {
        // A fresh registration after sleep.
        windowEvents_->stop();
        startEventsIfEnabled();
    }
    ++generation_;
    windowOwnerStates_ = std::make_shared<FDOwnerStates>();
    tick();
}

bool LYFocusDimmer::missionControlActive() {
    return missionControl_.active(eventsReliable(), LYUptime(), [this] {
        QList<QRectF> displays;
        for (const FDScreenDescriptor &descriptor : displayDescriptors())
            displays.append(descriptor.cg);
        const QVariantList rows =
            LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
        return FDMissionControlSurface(rows, displays, bundleOf);
    });
}

bool LYFocusDimmer::suspendForMissionControl() {
    const bool active = missionControlActive();
    const bool was = missionControlShowing_;
    if (active && was) {
        renderer_->hidePanels();
        status(kMissionControl);
        return true;
    }
    if (!active && !was)
        return false;
    missionControlShowing_ = active;
    ++generation_;
    focusCache_ = std::make_shared<FDFocusCache>();
    unreadableSince_ = 0;
    ownActivationPendingUntil_ = 0;
    ownActivationValidationUntil_ = 0;
    if (!active)
        return false;
    dropPointerProbe();
    if (onPresentationSuspended)
        onPresentationSuspended();
    renderer_->hidePanels();
    status(kMissionControl);
    return true;
}

// A short failure to read the focus leaves the picture alone; a longer one
// fades it out.
void LYFocusDimmer::transientFocusUnavailable(const QString &reason) {
    const double now = LYUptime();
    if (unreadableSince_ == 0)
        unreadableSince_ = now;
    if (now - unreadableSince_ < kUnreadableGrace)
        return;
    renderer_->withdrawPanels();
    status(reason);
}

void LYFocusDimmer::status(const QString &text) {
    if (text == statusSummary_)
        return;
    statusSummary_ = text;
    page_.showStatus(text);
    if (onDiagnostic)
        onDiagnostic(text);
    if (onChange)
        onChange();
}

// --- cadence

void LYFocusDimmer::updateMaintenanceTimer() {
    if (!started_)
        return;
    const double now = LYUptime();
    const bool busy = !renderer_->panelsIdle() || buttonDown() || inFlight_ || windowSwitcherActive_;
    const bool hot = observedDirty_ || (windowEvents_ && windowEvents_->hasPendingEvents()) ||
                     missionControlShowing_ || now < fastMaintenanceUntil_ ||
                     now < missionControl_.burstUntil() || now < ownActivationPendingUntil_ ||
                     now < ownActivationValidationUntil_;
    const bool paused = latches_.sleeping || !sessionAvailable_ || guardSuspended_;
    maintenance_.apply(FDChooseCadence(
        {.enabled = isEnabled(),
         .busy = busy,
         .hot = hot,
         .usable =
             !paused ||
             now<latches_.resumeFastUntil, .reliable = eventsReliable(), .steady = steadyPlanStartedAt_> 0,
         .lastSnapshotAt = lastSnapshotAt_}));
}

void LYFocusDimmer::requestObservedRefresh() {
    if (!started_)
        return;
    const double now = LYUptime();
    fastMaintenanceUntil_ = std::max(fastMaintenanceUntil_, now + kFastWindow);
    maintenance_.setInterval(kFDFastInterval);
    if (observedRefreshPending_)
        return;
    observedRefreshPending_ = true;
    const double due = observedRefreshAt_ + FDRefreshDelay(buttonDown(), observedUrgent_);
    LYMainAfter(std::max(due - now, kSoonest), [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired())
            observedRefreshFired();
    });
}

void LYFocusDimmer::observedRefreshFired() {
    observedRefreshPending_ = false;
    if (!started_ || inFlight_ || (!observedDirty_ && LYUptime() - lastSnapshotAt_ < kRefreshSpacing))
        return;
    observedUrgent_ = false;
    observedRefreshAt_ = LYUptime();
    tick();
}

// --- the performance report

void LYFocusDimmer::writePerformanceCounters() {
    const QString path = FDInfoPath(FDPerformanceReportKey);
    if (path.isEmpty())
        return;
    const double now = LYUptime();
    if (diagnosticWrittenAt_ > 0 && now - diagnosticWrittenAt_ < kReportSpacing)
        return;
    diagnosticWrittenAt_ = now;
    const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
    const QJsonArray states = FDPanelStates(panelRenderer_);
    const std::shared_ptr<LYTimer> &timer = maintenance_.timer();
    FDWritePerformanceReport(
        path, QJsonObject{{"panelStates", states},
                          {"uptime", now},
                          {"pid", qint64(ownProcess())},
                          {"focusPID", qint64(front ? front->pid : 0)},
                          {"overlayHold", windowSwitcherActive_},
                          {"inFlight", inFlight_},
                          {"pollInterval", timer ? timer->interval() : 0},
                          {"timerCreations", qint64(maintenance_.creations())},
                          {"sessionAvailable", sessionAvailable_},
                          {"sleeping", latches_.sleeping},
                          {"lockHint", latches_.screenLockHint},
                          {"timerTicks", qint64(periodicTicks_)},
                          {"fullSnapshots", qint64(fullSnapshots_)},
                          {"deferred", qint64(deferredSnapshots_)},
                          {"missionControlReads", qint64(missionControl_.reads())},
                          {"eventsActive", windowEvents_ && windowEvents_->active()},
                          {"eventsReceiving", windowEvents_ && windowEvents_->receiving()},
                          {"notifications", qint64(windowEvents_ ? windowEvents_->notifications() : 0)},
                          {"batches", qint64(windowEvents_ ? windowEvents_->batches() : 0)},
                          {"panels", qint64(states.size())},
                          {"dirty", observedDirty_},
                          {"stableAge", steadyPlanStartedAt_ > 0 ? now - steadyPlanStartedAt_ : -1}});
}

void LYFocusDimmer::performanceSnapshotRequested() {
    const double now = LYUptime();
    if (!started_ || (snapshotRequestedAt_ > 0 && now - snapshotRequestedAt_ < kSnapshotRequestSpacing))
        return;
    snapshotRequestedAt_ = now;
    diagnosticWrittenAt_ = 0;
    writePerformanceCounters();
}
