/*
 * Runs one repeating timer at the interval a cadence asks for. start() should come before the
 * first interval is set, because the first firing is computed from the epoch it records.
 */
#include "focus/FDMaintenance.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSameInterval = 0.0001;
constexpr double kSoonest = 0.001;

} // namespace

void FDMaintenance::start() {
    epoch_ = LYUptime();
}

void FDMaintenance::stop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void FDMaintenance::setInterval(double seconds) {
    if (timer_ && timer_->isValid() && std::abs(timer_->interval() - seconds) < kSameInterval)
        return;
    stop();
    ++creations_;
    timer_ = LYTimer::scheduled(seconds, true, fired_, FDTimerTolerance(seconds));
    const double now = LYUptime();
    timer_->setFireDate(now + FDFirstFiring(seconds, now, epoch_));
}

void FDMaintenance::apply(const FDCadence &cadence) {
    setInterval(cadence.interval);
    if (!cadence.fireBy)
        return;
    // Only pulls forward: a deadline already past becomes 1 ms from now, and an earlier planned
    // firing stays.
    const double by = std::max(*cadence.fireBy, LYUptime() + kSoonest);
    if (timer_->fireDate() > by)
        timer_->setFireDate(by);
}
