#include "base/LYTimerCoalescer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Queued {
    double due, tolerance;
};

// What one wake-up does: when it comes, and the timers it fires (by their
// place in the queue), earliest due first.
struct WakeUp {
    double at;
    std::vector<int> fired;
    bool operator==(const WakeUp &) const = default;
};

std::vector<WakeUp> wakeUps(const std::vector<Queued> &queued) {
    LYTimerCoalescer coalescer;
    std::vector<LYTimerCoalescer::Id> ids;
    for (const Queued &timer : queued)
        ids.push_back(coalescer.add(timer.due, timer.tolerance));
    std::vector<WakeUp> wakes;
    while (const std::optional<double> at = coalescer.wakeTime()) {
        WakeUp wake{*at, {}};
        for (const LYTimerCoalescer::Id id : coalescer.takeDue(*at))
            wake.fired.push_back(int(std::find(ids.begin(), ids.end(), id) - ids.begin()));
        wakes.push_back(wake);
    }
    return wakes;
}

// A wake-up comes at the latest moment that keeps every timer within its
// tolerance and takes every timer due by then along.
TEST(TimerCoalescerTest, TolerantTimersShareWakeUps) {
    const struct {
        const char *name;
        std::vector<Queued> queued;
        std::vector<WakeUp> expected;
    } cases[] = {
        {"two slow timers a little apart", {{0.5, 0.1}, {0.55, 0.1}}, {{0.6, {0, 1}}}},
        {"a precise timer takes a tolerant one along", {{1.0, 0}, {0.95, 0.1}}, {{1.0, {1, 0}}}},
        {"too far apart", {{0.5, 0.1}, {1.0, 0.2}}, {{0.6, {0}}, {1.2, {1}}}},
        {"a precise timer waits for nobody", {{0.3, 0}, {0.2, 0.5}}, {{0.3, {1, 0}}}},
        {"equal times in queue order", {{0.7, 0}, {0.7, 0}}, {{0.7, {0, 1}}}},
        {"a negative tolerance is none", {{0.4, -1}}, {{0.4, {0}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wakeUps(c.queued), c.expected) << c.name;
}

// A removed timer never fires, and one not yet due stays queued.
TEST(TimerCoalescerTest, RemovedTimersNeverFireAndLaterOnesWait) {
    LYTimerCoalescer coalescer;
    const LYTimerCoalescer::Id first = coalescer.add(1.0, 0);
    coalescer.remove(coalescer.add(0.5, 0));
    const LYTimerCoalescer::Id later = coalescer.add(2.0, 0.5);
    EXPECT_EQ(coalescer.wakeTime(), 1.0);
    EXPECT_EQ(coalescer.takeDue(1.5), std::vector<LYTimerCoalescer::Id>{first});
    EXPECT_EQ(coalescer.wakeTime(), 2.5);
    EXPECT_EQ(coalescer.takeDue(2.5), std::vector<LYTimerCoalescer::Id>{later});
    EXPECT_EQ(coalescer.wakeTime(), std::nullopt);
}

} // namespace
