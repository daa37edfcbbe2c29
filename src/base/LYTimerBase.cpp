#include "base/LYTimerBase.h"

#include <algorithm>
#include <cmath>

namespace {

// A repeating timer never spins: intervals below this count as this.
constexpr double kMinimumRepeatInterval = 0.0001;

} // namespace

LYTimerBase::LYTimerBase(double interval, bool repeats, LYBlock fn, double tolerance, double now)
    : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats), fn_(std::move(fn)), tolerance_(std::max(tolerance, 0.0)),
      fireDate_(now + interval_) {}

void LYTimerBase::invalidate() {
    if (!valid_)
        return;
    valid_ = false;
    disarm();
    // Released now, as the function may hold what holds the timer; a firing in
    // progress keeps its own copy alive.
    fn_ = nullptr;
}

void LYTimerBase::setFireDate(double uptime) {
    if (!valid_)
        return;
    fireDate_ = uptime;
    movedWhileFiring_ = firing_;
    arm();
}

void LYTimerBase::fire() {
    if (!valid_)
        return;
    auto keepAlive = shared_from_this();
    const LYBlock fn = fn_;
    firing_ = true;
    movedWhileFiring_ = false;
    fn();
    firing_ = false;
    if (!valid_)
        return;
    if (!repeats_) {
        invalidate();
        return;
    }
    if (movedWhileFiring_)
        return;
    const double current = now();
    double next = fireDate_ + interval_;
    if (next <= current)
        next = fireDate_ + interval_ * (std::floor((current - fireDate_) / interval_) + 1);
    if (next <= current) // rounding of the line above
        next += interval_;
    fireDate_ = next;
    arm();
}
