/*
 * Turns focus, window, display and settings changes into dimming panels. The handlers here usually
 * advance generation_ and call tick(), whose decide() goes from pause reasons through the idle
 * check and target() to launch(). launch() copies what a read needs into a request, runs it on
 * queue_ and has the result posted back to apply(), which checks it against the present state
 * before planning and rendering. inFlight_ keeps reads to one at a time, so a change during a read
 * is remembered through generation_ and observedDirty_ and picked up when that read returns.
 * start() and stop() bracket all of this, and callbacks that can outlive the controller hold a
 * weak alive_.
 */
#include "focus/LYFocusDimmer.h"

#include "base/LYActivationNotices.h"
#include "base/LYPaths.h"
#include "focus/FDOwnWindow.h"
#include "focus/FDPanelRenderer.h"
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
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <limits>

namespace {

// Added to the uptime when this program is reported as activated: at uptime 100 the deadline
// becomes 100.75. The panel renderer reads that deadline through a callback.
constexpr double kOwnActivationValidation = 0.75;
constexpr double kRetryDelay = 0.008;

const QString kDisabled = QStringLiteral("专注遮罩已关闭");
const QString kStopped = QStringLiteral("专注遮罩已停止");
const QString kNoTarget = QStringLiteral("当前应用已排除或没有可用窗口，已撤下遮罩");
const QString kConfirmingDesktops = QStringLiteral("正在确认系统桌面归属…");
const QString kNoOwnWindow = QStringLiteral("当前没有可用窗口，已撤下遮罩");
const QString kConfirmingOrder = QStringLiteral("正在确认窗口层级…");
const QString kNoScreenWindow = QStringLiteral("当前屏幕没有可用窗口，已撤下遮罩");

// The limit handed over is the largest qint32, which the narrowing cast below relies on. Without
// an identifier the result is nullopt: windowOwnerChanged() then does nothing, while
// frontChanged() still refocuses.
std::optional<qint32> namedProcess(const LYNotification &notification) {
    const auto pid = FDIdentifier(notification.userInfo.value(LYWorkspaceApplicationPIDKey),
                                  std::numeric_limits<qint32>::max());
    return pid ? std::optional(qint32(*pid)) : std::nullopt;
}

// The stored intensity is a fraction and is shown as a whole percentage: 0.35 becomes 35%. A
// missing value reads as 0.
QString shownText(const QJsonObject &configuration) {
    return QStringLiteral("已启用专注遮罩 · %1% · %2")
        .arg(QString::number(configuration.value("intensity").toDouble() * 100, 'f', 0),
             configuration.value("independentScreens").toBool() ? QStringLiteral("每屏独立突出窗口")
                                                                : QStringLiteral("突出当前焦点窗口"));
}

// Searches the program's own windows for the number. When it is not listed the result is nullopt,
// and the focus hint then carries a number without a frame.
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
    // 0 means an ordinary focus. launch() and apply() branch on it, and a non-zero value skips the
    // checks against the frontmost application.
    quint32 preview = 0;
};

LYFocusDimmer::LYFocusDimmer() : LYFocusDimmer(LYDataFile(LYFocusFileName)) {}

// Without a given renderer, makePanelRenderer() runs inside the initializer list and also sets
// panelRenderer_. With a given one panelRenderer_ stays null, so its uses must test it first.
LYFocusDimmer::LYFocusDimmer(const QString &dataURL, std::unique_ptr<FDRenderer> renderer)
    : store_(dataURL), renderer_(renderer ? std::move(renderer) : makePanelRenderer()),
      maintenance_([this, alive = std::weak_ptr<int>(alive_)] {
          // Only the timer passes true, so only its ticks may skip the read when nothing has
          // changed.
          if (!alive.expired())
              tick(true);
      }) {
    // The baseline that displayChanged() compares with, so that a display notice without a real
    // change keeps the running pointer probes.
    displayGeometry_ = FDDisplayGeometry();
    statusSummary_ = store_.loadWarning().isEmpty() ? kDisabled : store_.loadWarning();
    store_.onCommitted = [this](bool wasEnabled) { committed(wasEnabled); };
    store_.alertWindow = [this] { return page_.sheetWindow(); };
}

// The callbacks capture this without a fence because the renderer is owned by the controller.
// panelRenderer_ is only a borrowed pointer to the object that renderer_ will own.
std::unique_ptr<FDRenderer> LYFocusDimmer::makePanelRenderer() {
    auto panels = std::make_unique<FDPanelRenderer>();
    panels->configuration = [this] { return store_.configuration(); };
    panels->ownActivationValidationUntil = [this] { return ownActivationValidationUntil_; };
    panels->scheduleRetry = [this] { scheduleRetry(); };
    panels->suspendForMissionControl = [this] {
        // While apply() renders, the flag short-circuits this test, so Mission Control is not
        // asked a second time and cannot suspend in the middle of the render.
        return !missionControlValidatedForRender_ && suspendForMissionControl();
    };
    panels->contextClosed = [this](const QString &context) { desktopEvidence_.remove(context); };
    panelRenderer_ = panels.get();
    return panels;
}

// A placement in its grace after an anchor change is checked again soon.
void LYFocusDimmer::scheduleRetry() {
    // The generation is captured at scheduling time: a retry set at generation 7 does nothing once
    // generation_ is 8. As stop() advances the generation too, a retry from before a stop and a
    // new start is also dropped.
    LYMainAfter(kRetryDelay, [this, alive = std::weak_ptr<int>(alive_), generation = generation_] {
        if (!alive.expired() && started_ && generation == generation_)
            tick();
    });
}

LYFocusDimmer::~LYFocusDimmer() {
    // The callbacks are cleared first because stop() ends in status(), which would otherwise call
    // into the shell during destruction.
    onDiagnostic = nullptr;
    onChange = nullptr;
    onPresentationSuspended = nullptr;
    stop();
}

// --- lifecycle

void LYFocusDimmer::start() {
    // A second pass would register every observer again, and each notice would then be handled
    // twice.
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
    // This tick is not the timer's, so it cannot be deferred as idle and the first picture does
    // not wait for the timer.
    tick();
}

// Clearing started_ first makes a late tick() or apply() return early. inFlight_ is left alone on
// purpose: a read still on the queue clears it when its result arrives, and a start() before that
// waits for it instead of launching a second read.
void LYFocusDimmer::stop() {
    started_ = false;
    if (windowEvents_)
        windowEvents_->stop();
    windowEvents_.reset();
    observedRefreshPending_ = false;
    probes_.invalidate();
    missionControlShowing_ = false;
    desktopScreens_.clear();
    desktopEvidence_.clear();
    steadyPlanStartedAt_ = 0;
    // A new map instead of a cleared one, since a read still on the queue holds the old map
    // through its own shared pointer.
    windowOwnerStates_ = std::make_shared<FDOwnerStates>();
    windowSwitcherActive_ = false;
    windowSwitcherPreviewID_ = 0;
    windowSwitcherPreviewPID_ = 0;
    // Results of reads begun before the stop no longer match, even if start() follows before they
    // arrive.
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
    // The center is stored with the token because observers are spread over the workspace's center
    // and the default one, and stop() must remove each from its own.
    observers_.emplace_back(&center, center.addObserver(name, nullptr, std::move(handler)));
}

// --- events

void LYFocusDimmer::frontChanged(const LYNotification &notification) {
    // Counted even when the notice names no process; apply() passes the serial on when the clicked
    // desktops are reconciled with the new focus.
    ++activationSerial_;
    if (const std::optional<qint32> pid = namedProcess(notification)) {
        FDTrace(QStringLiteral("front-changed"), nullptr, {{"newPID", *pid}});
        // The activation of another process sets the deadline to 0, ending a validation period
        // that is still running.
        ownActivationValidationUntil_ = *pid == ownProcess() ? LYUptime() + kOwnActivationValidation : 0;
    }
    // The current dimming stays until the new focus is read.
    refocus();
}

// Panels, desktop state and pending pointer work stay: the rescan decides.
void LYFocusDimmer::spaceChanged() {
    if (panelRenderer_)
        panelRenderer_->spaceChanged();
    refocus();
}

// A launch or termination only drops the remembered state of that process, so the next read that
// needs it asks the workspace again. Hiding or showing also changes the picture and therefore
// ticks.
void LYFocusDimmer::windowOwnerChanged(const LYNotification &notification, bool hiddenOrShown) {
    const std::optional<qint32> pid = namedProcess(notification);
    if (!pid)
        return;
    // Ordered with the reads, which alone touch the entries.
    queue_.async([states = windowOwnerStates_, pid = *pid] { states->remove(pid); });
    // Not refocus(): unreadableSince_ is kept, so hiding an application does not restart the grace
    // for an unreadable focus.
    if (hiddenOrShown) {
        ++generation_;
        tick();
    }
}

void LYFocusDimmer::displayChanged() {
    displayDescriptorsCache_.reset();
    QVariantList geometry = FDDisplayGeometry();
    // Probes are invalidated only if the geometry really differs, but the descriptors are dropped
    // and the focus is read again after every display notice.
    if (geometry != displayGeometry_) {
        probes_.invalidate();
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
    // The preview is cleared on both changes. Turning the switcher on thus starts with no preview,
    // for which target() holds the picture; turning it off returns to the frontmost application.
    windowSwitcherActive_ = active;
    windowSwitcherPreviewID_ = 0;
    windowSwitcherPreviewPID_ = 0;
    refocus();
}

void LYFocusDimmer::setWindowSwitcherPreviewWindow(quint32 windowNumber, qint32 processID) {
    if (!windowSwitcherActive_)
        return;
    // Both values are kept valid or both are zero. Window 42 with process 0 becomes 0 and 0, which
    // ends the preview and holds the picture again.
    if (windowNumber == 0 || processID < 1)
        windowNumber = 0, processID = 0;
    if (windowNumber == windowSwitcherPreviewID_ && processID == windowSwitcherPreviewPID_)
        return;
    windowSwitcherPreviewID_ = windowNumber;
    windowSwitcherPreviewPID_ = processID;
    refocus();
}

void LYFocusDimmer::windowServerChanged(bool surface, bool semantic) {
    // Changes seen while paused or disabled are dropped; a later tick that does not come from the
    // timer marks everything dirty anyway.
    if (!started_ || !isEnabled() || !sessionAvailable_ || latches_.sleeping)
        return;
    observedDirty_ = true;
    if (surface)
        missionControl_.surfaceChanged(LYUptime());
    // Only a semantic change outdates the read in flight. After a mere surface change that result
    // may still be applied, and the dirty flag asks for another refresh afterwards.
    if (semantic) {
        ++generation_;
        observedUrgent_ = true;
    }
    requestObservedRefresh();
}

void LYFocusDimmer::committed(bool wasEnabled) {
    // A read in flight carries a copy of the old configuration, so its result must not be applied.
    ++generation_;
    page_.syncControls();
    if (started_ && windowEvents_ && !isEnabled())
        windowEvents_->stop();
    if (sessionAvailable_ && !latches_.sleeping)
        startEventsIfEnabled();
    // Only the step from disabled to enabled counts; a commit that changes another setting while
    // enabled does not reach reenabled().
    if (!wasEnabled && isEnabled() && panelRenderer_)
        panelRenderer_->reenabled();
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
    // A tick caused by an event marks the state dirty and opens a new period of fast maintenance.
    // A timer tick must not do so, or it would keep itself fast forever and never be deferred.
    if (allowingIdleDeferral) {
        ++periodicTicks_;
    } else {
        observedDirty_ = true;
        missionControl_.markDirty();
        fastMaintenanceUntil_ = now + kFDFastWindow;
        maintenance_.setInterval(kFDFastInterval);
    }
    decide(allowingIdleDeferral, now, buttonDown());
    // Comes after decide() so that the cadence follows the state the decision has just left.
    updateMaintenanceTimer();
}

// The order matters: pauses come before the enabled check, and both before Mission Control, the
// idle deferral and the choice of a target. Each early return leaves no new read behind.
void LYFocusDimmer::decide(bool allowingIdleDeferral, double now, bool button) {
    const std::optional<QString> reason = hardPauseReason();
    guardSuspended_ = reason.has_value();
    if (reason) {
        steadyPlanStartedAt_ = 0;
        // Advanced on each paused tick, so a read launched before the pause cannot bring the
        // panels back.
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
    // Ticks from events pass this test without deferral. A deferred tick leaves
    // steadyPlanStartedAt_ as it is, so the steady period goes on; past this point it is cleared
    // and only a rendered plan with idle panels sets it again.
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
        // Until the announced activation of this program arrives or its deadline passes, the
        // application still in front is the old one, and reading it would move the picture back.
        if (focus.process != ownProcess() && LYUptime() < ownActivationPendingUntil_)
            return std::nullopt; // the announced own activation comes first
    }
    const QJsonObject &configuration = store_.configuration();
    // Exclusion applies only when a single focus is highlighted. With independent screens an
    // excluded application in front does not withdraw the panels.
    const bool excluded =
        focus.application && !configuration.value("independentScreens").toBool() &&
        configuration.value("excludedApplications").toArray().contains(focus.application->bundleIdentifier);
    if (!focus.application || focus.process == 0 || focus.application->terminated || excluded) {
        // The panels are withdrawn here, so a read in flight for the earlier target must not show
        // them again.
        ++generation_;
        renderer_->withdrawPanels();
        status(kNoTarget);
        return std::nullopt;
    }
    return focus;
}

void LYFocusDimmer::launch(const Target &target, double now) {
    const QList<FDScreenContext> screens = screenSnapshot();
    // No contexts can mean two things. Without displays the panels are hidden; with displays whose
    // Spaces could not be worked out, the picture stays and only the status changes. Either way
    // inFlight_ stays false and a later tick tries again.
    if (screens.isEmpty()) {
        if (LYPlatform().displays().screens().isEmpty())
            renderer_->hidePanels();
        status(kConfirmingDesktops);
        return;
    }
    const QSet<quint32> panels = renderer_->panelWindowIDs();
    // The pointer's set is wider than the request's: it adds the program's windows that let mouse
    // events through, while the read receives only the panels.
    QSet<quint32> ignored = panels;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number > 0 && window.ignoresMouseEvents)
            ignored.insert(window.number);
    pointerIgnoredWindowIDs_ = std::make_shared<const QSet<quint32>>(std::move(ignored));
    // A previewed window is named by its number, and an own window by number and frame. For
    // another application the hint stays empty and the read has to find the focused window from
    // the process.
    std::optional<FDFocusHint> hint;
    if (target.preview) {
        hint = FDFocusHint{.id = target.preview};
    } else if (target.process == ownProcess()) {
        QWidget *window = FDNativeGroupAnchor(
            FDChooseOwnWindow(QApplication::activeWindow(), QYMainWindow(), page_.host()));
        const quint32 number = window ? QYOwnWindowNumber(window) : 0;
        // A dim panel must never become the focus, as the dimming would then highlight itself. It
        // is treated like having no window.
        if (!number || panels.contains(number)) {
            transientFocusUnavailable(kNoOwnWindow);
            return;
        }
        hint = FDFocusHint{.id = number, .rect = ownFrame(number)};
    }

    // Cleared before the read begins, not after it. A change that arrives during the read sets it
    // again, and apply() then asks for another refresh.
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
    // The queue works on its own copy of the request and never touches the controller. this is
    // used only back on the main thread, after alive has been tested there.
    queue_.async([this, alive = std::weak_ptr<int>(alive_), request = std::move(request)] {
        FDSnapshotResult result = FDReadSnapshot(request);
        LYMainAsync([this, alive, result = std::move(result)] {
            if (!alive.expired())
                apply(result);
        });
    });
}

QList<FDScreenContext> LYFocusDimmer::screenSnapshot() {
    // Contexts that cannot be determined become an empty list, which launch() takes as not yet
    // known.
    return spaceBridge_.contextsForScreens(displayDescriptors()).value_or(QList<FDScreenContext>());
}

const QList<FDScreenDescriptor> &LYFocusDimmer::displayDescriptors() {
    // Filled on first use and kept until start() or displayChanged() resets it. The returned
    // reference is valid only until then.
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
    // Must come before every return below; if it stayed set, decide() would never launch another
    // read.
    inFlight_ = false;
    if (!started_ || suspendForMissionControl())
        return;
    if (!acceptsResultGeneration(result.generation, result.preview, result.process)) {
        // With active events the new read goes through the refresh that joins bursts; without them
        // nothing else would trigger it soon, so it ticks directly.
        if (windowEvents_ && windowEvents_->active())
            requestObservedRefresh();
        else
            tick();
        return;
    }
    // Permission and session are asked again because they can change while the read is on the
    // queue.
    if (!LYPlatform().accessibility().isProcessTrusted() || latches_.sleeping || !sessionReady()) {
        renderer_->hidePanels();
        return;
    }
    if (!result.preview) {
        // The front application can change before its notice arrives, with the generation still
        // equal. Such a result belongs to the old process and is read again. A preview need not be
        // in front, so it skips this.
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
    // With independent screens an empty plan or a failed focus is still rendered. Otherwise a
    // failure goes to the transient handling, except for a preview, where the picture and the
    // status simply stay.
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
    missionControlValidatedForRender_ = true;
    const bool rendered = renderer_->renderPlan(plan, planned, result.planningStack);
    missionControlValidatedForRender_ = false;
    // Returns before the steady time is set, so a plan that was not accepted does not count as a
    // steady picture.
    if (!rendered) {
        status(kConfirmingOrder);
        return;
    }
    if (renderer_->panelsIdle())
        steadyPlanStartedAt_ = LYUptime();
    if (observedDirty_)
        requestObservedRefresh();
    // The list is replaced only when the read delivered one that is not empty; otherwise the
    // windows watched so far stay watched. The program's own window numbers are added each time.
    if (windowEvents_ && windowEvents_->active() && result.windowIDs && !result.windowIDs->isEmpty())
        windowEvents_->watchWindowIDs(*result.windowIDs + LYFocusEvents::ownWindowNumbers());
    status(shownText(store_.configuration()));
    // Needed here as well, since the tick that launched this read updated the timer before the
    // result was known.
    updateMaintenanceTimer();
}

// An equal generation is not enough. A preview result must match both the window and the process
// still previewed, and an ordinary result is refused while the switcher is active or while an
// announced own activation is pending for another process.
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

void LYFocusDimmer::status(const QString &text) {
    // Paused and disabled ticks report the same text again and again; without this test each of
    // them would call the page and the shell.
    if (text == statusSummary_)
        return;
    statusSummary_ = text;
    page_.showStatus(text);
    if (onDiagnostic)
        onDiagnostic(text);
    if (onChange)
        onChange();
}

qint32 LYFocusDimmer::ownProcess() {
    return LYPlatform().workspace().processIdentifier();
}

bool LYFocusDimmer::sessionReady() {
    Session &session = LYPlatform().session();
    return LYSessionUsable(session.currentDictionary(), session.effectiveUserID());
}
