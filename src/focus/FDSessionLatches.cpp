/*
 * Decides whether the session counts as usable by weighing the caller's reading against announced
 * locks, sleeps and resumes.
 */
#include "focus/FDSessionLatches.h"

FDSessionLatches::Reconciled FDSessionLatches::reconcile(bool ready, double uptime, double suspendAwareNow) {
    const double since = uptime - screenLockAnnouncedAt;
    const bool hinted = screenLockHint;
    if (hinted && ready && since >= kLockWindow)
        screenLockHint = false;
    // After a lock announced at uptime 100, a ready reading at 100.3 is refused; at 100.5 it
    // counts and the hint is cleared.
    const bool usable = ready && (!hinted || since >= kLockWindow);
    Reconciled result;
    if (sleeping && lastTickTime > 0 && suspendAwareNow - lastTickTime > kLostWakeGap && usable) {
        sleeping = false;
        result.sleepEnded = true;
    }
    // Updated after the gap test, which needs the previous value.
    lastTickTime = suspendAwareNow;
    result.usable = usable && !sleeping;
    return result;
}

void FDSessionLatches::lockAnnounced(double uptime) {
    screenLockHint = true;
    resumeFastUntil = 0;
    screenLockAnnouncedAt = uptime;
}

void FDSessionLatches::paused(bool sleep) {
    resumeFastUntil = 0;
    if (sleep)
        sleeping = true;
}

void FDSessionLatches::resumed(double uptime) {
    resumeFastUntil = uptime + kResumeFast;
    sleeping = false;
}
