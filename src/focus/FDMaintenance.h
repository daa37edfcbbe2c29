#pragma once

#include "base/Dispatch.h"
#include "focus/FDCadence.h"

#include <functional>
#include <memory>

// The dimmer's one repeating maintenance timer. An unchanged interval keeps
// the running timer (its phase and tolerance too); a new one replaces it at
// once. Slow timers keep the phase of the moment the dimmer started, so
// re-creating one does not make it drift. Main thread.
class FDMaintenance {
  public:
    // fired runs on every firing; the owner makes it hold itself weakly.
    explicit FDMaintenance(LYBlock fired) : fired_(std::move(fired)) {}
    ~FDMaintenance() { stop(); }
    FDMaintenance(const FDMaintenance &) = delete;
    FDMaintenance &operator=(const FDMaintenance &) = delete;

    // The phase origin of slow timers is now.
    void start();
    // No timer is left behind.
    void stop();
    void setInterval(double seconds);
    // The interval, and the firing pulled forward to fireBy (at least 1 ms
    // from now) when the timer would fire later.
    void apply(const FDCadence &cadence);

    const std::shared_ptr<LYTimer> &timer() const { return timer_; }
    quint64 creations() const { return creations_; }

  private:
    LYBlock fired_;
    std::shared_ptr<LYTimer> timer_;
    double epoch_ = 0;
    quint64 creations_ = 0;
};
