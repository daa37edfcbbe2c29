// The upkeep of LYFocusDimmer: the maintenance timer's cadence, observed
// refreshes after window-server events, and the performance report.

#include "focus/FDPanelRenderer.h"
#include "focus/FDPerformanceReport.h"
#include "focus/FDTrace.h"
#include "focus/LYFocusDimmer.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// In seconds, like the three below: a refresh with nothing dirty is skipped if the last snapshot
// is younger than this.
constexpr double kRefreshSpacing = 0.1;
// Least delay given to the main-thread timer, for refreshes already due.
constexpr double kSoonest = 0.001;
constexpr double kReportSpacing = 5;
constexpr double kSnapshotRequestSpacing = 0.5;

} // namespace

// Sorts the current state into busy (something is in progress), hot (a change was just seen or is
// expected) and paused, and lets FDChooseCadence pick the timer's pace from these. It has to be
// called again after such a state changes; the values are read once per call.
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
    // A paused session still counts as usable until resumeFastUntil. The session comes back only
    // through a tick, so the timer must not slow down right after a resume.
    maintenance_.apply(FDChooseCadence(
        {.enabled = isEnabled(),
         .busy = busy,
         .hot = hot,
         .usable =
             !paused ||
             now<latches_.resumeFastUntil, .reliable = eventsReliable(), .steady = steadyPlanStartedAt_> 0,
         .lastSnapshotAt = lastSnapshotAt_}));
}

// Merges bursts of events into one delayed refresh. Each call extends the fast window, but while a
// refresh is waiting no second one is scheduled and its time stays as it was.
void LYFocusDimmer::requestObservedRefresh() {
    if (!started_)
        return;
    const double now = LYUptime();
    fastMaintenanceUntil_ = std::max(fastMaintenanceUntil_, now + kFDFastWindow);
    maintenance_.setInterval(kFDFastInterval);
    if (observedRefreshPending_)
        return;
    observedRefreshPending_ = true;
    // The delay counts from the last refresh, not from this request. If FDRefreshDelay gives 0.05
    // and the last refresh was at 20.00, a request at 20.03 waits 0.02 s; one at 20.30 is overdue
    // and waits the minimum of 0.001 s.
    const double due = observedRefreshAt_ + FDRefreshDelay(buttonDown(), observedUrgent_);
    LYMainAfter(std::max(due - now, kSoonest), [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired())
            observedRefreshFired();
    });
}

void LYFocusDimmer::observedRefreshFired() {
    // Cleared before the checks, so that a refresh dropped here does not block later requests.
    observedRefreshPending_ = false;
    if (!started_ || inFlight_ || (!observedDirty_ && LYUptime() - lastSnapshotAt_ < kRefreshSpacing))
        return;
    observedUrgent_ = false;
    // Set before tick(), so a request made during the tick is already spaced from this refresh.
    observedRefreshAt_ = LYUptime();
    tick();
}

// --- the performance report

void LYFocusDimmer::writePerformanceCounters() {
    // Without a configured path no report is written.
    const QString path = FDInfoPath(FDPerformanceReportKey);
    if (path.isEmpty())
        return;
    const double now = LYUptime();
    // Zero means that no report was written yet or that one is being forced; otherwise reports
    // keep 5 s apart.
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

// Writes a report on demand. Clearing diagnosticWrittenAt_ lifts the 5 s spacing, while requests
// keep 0.5 s of their own: after a report at 100.0, a request at 101.0 writes and one at 101.3 is
// ignored.
void LYFocusDimmer::performanceSnapshotRequested() {
    const double now = LYUptime();
    if (!started_ || (snapshotRequestedAt_ > 0 && now - snapshotRequestedAt_ < kSnapshotRequestSpacing))
        return;
    snapshotRequestedAt_ = now;
    diagnosticWrittenAt_ = 0;
    writePerformanceCounters();
}
