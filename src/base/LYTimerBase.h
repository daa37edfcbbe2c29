#pragma once

#include "base/Dispatch.h"

// What both engines' timers share: validity, the fire-date rules around a
// firing, and releasing the function on invalidation. An engine says how to
// (re)arm and disarm the timer and what time it is. Main thread only.
class LYTimerBase : public LYTimer, public std::enable_shared_from_this<LYTimerBase> {
  public:
    LYTimerBase(double interval, bool repeats, LYBlock fn, double tolerance, double now);

    void invalidate() override;
    bool isValid() const override { return valid_; }
    double interval() const override { return interval_; }
    double tolerance() const override { return tolerance_; }
    double fireDate() const override { return fireDate_; }
    void setFireDate(double uptime) override;

    // Runs the function, then disarms a one-shot timer or moves a repeating
    // one to its next firing after now (unless the function moved it).
    void fire();

  protected:
    virtual double now() const = 0;
    // Arms the timer for fireDate(), replacing an earlier arming.
    virtual void arm() = 0;
    virtual void disarm() = 0;

  private:
    double interval_;
    bool repeats_;
    LYBlock fn_;
    double tolerance_;
    double fireDate_;
    bool valid_ = true;
    bool firing_ = false;
    bool movedWhileFiring_ = false;
};
