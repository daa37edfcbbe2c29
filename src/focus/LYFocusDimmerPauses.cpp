// The pauses of LYFocusDimmer: unreadable settings, no Spaces, the session
// locked, asleep or on another user, no Accessibility, Mission Control, and
// the short grace of an unreadable focus.

#include "focus/FDScreenDescriptor.h"
#include "focus/LYFocusDimmer.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace {

// In seconds, counted from the first failed read.
constexpr double kUnreadableGrace = 0.35;

const QString kSessionPaused = QStringLiteral("锁屏或休眠期间已撤下遮罩");
const QString kMissionControl = QStringLiteral("调度中心中已暂停专注遮罩");

// Empty when no running application has this pid.
QString bundleOf(qint32 pid) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
    return app ? app->bundleIdentifier : QString();
}

} // namespace

// The first reason that applies wins, and no value means that nothing forces a pause. This is more
// than a query: reconcileSession() can hide the panels or start a tick, and it runs only once the
// settings and the Spaces interface have passed.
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

// Brings sessionAvailable_ in line with the latches and returns the result. Any change goes
// through setSessionAvailable(), which does the visible work.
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
            probes_.invalidate();
    }
    return usable;
}

// Acts only on a change, so repeated lock and sleep notices cost nothing. The flag is set before
// tick(), so a reconciliation inside that tick that finds the session usable sees no second
// change.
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
    probes_.invalidate();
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

// Locking takes effect at once. Unlocking only clears the hint and asks for a tick, which decides
// whether the session is really back.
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
    // A new object instead of a cleared one: a holder of the old pointer cannot write into the new
    // state.
    windowOwnerStates_ = std::make_shared<FDOwnerStates>();
    tick();
}

bool LYFocusDimmer::missionControlActive() {
    // The window list is read inside the lambda, so it costs nothing unless missionControl_ runs
    // it.
    return missionControl_.active(eventsReliable(), LYUptime(), [this] {
        QList<QRectF> displays;
        for (const FDScreenDescriptor &descriptor : displayDescriptors())
            displays.append(descriptor.cg);
        const QVariantList rows =
            LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
        return FDMissionControlSurface(rows, displays, bundleOf);
    });
}

// True tells the caller to stop. Entering and leaving both discard the focus cache, the unreadable
// grace and the own-activation deadlines, as they describe the picture before the switch; leaving
// still returns false, so the caller goes on. While it stays active, the panels are merely hidden
// again.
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
    probes_.invalidate();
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
    // Zero means no failure is running. With a first failure at 10.0, a call at 10.2 changes
    // nothing and one at 10.4 withdraws the panels.
    if (unreadableSince_ == 0)
        unreadableSince_ = now;
    if (now - unreadableSince_ < kUnreadableGrace)
        return;
    renderer_->withdrawPanels();
    status(reason);
}
