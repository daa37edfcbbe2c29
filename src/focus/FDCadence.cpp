/*
 * Turns gathered facts into timer settings: the interval, its tolerance, the first firing, and
 * whether a tick may skip its read. The functions keep no state.
 */
#include "focus/FDCadence.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSteadyReread = 2.0;
constexpr double kSoonest = 0.001;
constexpr double kFastTolerance = 0.02;
constexpr double kSlowToleranceShare = 0.2;
constexpr double kKeyboardIdle = 1.0;
constexpr double kQuietRender = 0.4;

} // namespace

FDCadence FDChooseCadence(const FDCadenceFacts &facts) {
    if (!facts.enabled && !facts.busy)
        return {.interval = kFDIdleInterval};
    const bool quiet = facts.steady && facts.reliable && !facts.busy && !facts.hot;
    // An unusable state gets the steady interval even when busy.
    if (facts.usable && !quiet)
        return {.interval = kFDFastInterval};
    FDCadence cadence{.interval = kFDSteadyInterval};
    if (facts.enabled && facts.usable && quiet && facts.lastSnapshotAt > 0)
        cadence.fireBy = facts.lastSnapshotAt + kSteadyReread;
    return cadence;
}

// This gives 0.02 for 0.15 seconds, 0.1 for 0.5 and 0.4 for 2.
double FDTimerTolerance(double interval) {
    return interval <= kFDFastInterval ? kFastTolerance : kSlowToleranceShare * interval;
}

double FDFirstFiring(double interval, double now, double epoch) {
    if (interval < kFDSteadyInterval)
        return interval;
    // At 1.3 seconds after the epoch, an interval of 0.5 is 0.3 into its phase, so the first
    // firing comes in 0.2. An epoch in the future counts as now.
    return std::max(interval - std::fmod(std::max(now - epoch, 0.0), interval), kSoonest);
}

bool FDDefersIdle(const FDIdleFacts &facts) {
    if (facts.buttonDown || facts.steadyPlanStartedAt <= 0)
        return false;
    if (facts.reliable) {
        // A negative age, from a read stamped later than now, doesn't defer.
        const double sinceRead = facts.now - facts.lastSnapshotAt;
        return !facts.dirty && sinceRead >= 0 && sinceRead < kSteadyReread;
    }
    const double sinceSteady = facts.now - facts.steadyPlanStartedAt;
    return facts.secondsSinceKeyDown > kKeyboardIdle && sinceSteady >= 0 && sinceSteady < kQuietRender;
}

double FDRefreshDelay(bool buttonDown, bool urgent) {
    if (urgent)
        return 0.005;
    return buttonDown ? 0.15 : 0.05;
}
