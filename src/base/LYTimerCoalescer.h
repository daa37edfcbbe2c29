#pragma once

#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

// Timers that may fire later than due by up to their tolerance, gathered into
// as few wake-ups as that allows: the next wake-up is the latest moment that
// keeps every queued timer within its tolerance, and it fires every timer due
// by then. A timer without tolerance wakes the loop at its due time, and the
// tolerant ones due by then go with it. Only the times are kept here; the
// engine arms one timer for wakeTime() and fires what takeDue() hands out.
class LYTimerCoalescer {
  public:
    using Id = quint64;

    Id add(double due, double tolerance);
    void remove(Id id) { entries_.erase(id); }
    // None while nothing is queued.
    std::optional<double> wakeTime() const;
    // The timers due at now, taken out of the queue: earliest due first,
    // queue order among equals.
    std::vector<Id> takeDue(double now);

  private:
    struct Entry {
        double due = 0;
        double latest = 0;
    };

    std::map<Id, Entry> entries_;
    Id next_ = 1;
};
