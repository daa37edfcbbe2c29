/*
 * Keeps a due and a latest time for each queued timer, choosing the wake-up by the latest times
 * but the timers to fire by the due times.
 */
#include "base/LYTimerCoalescer.h"

#include <algorithm>
#include <utility>

LYTimerCoalescer::Id LYTimerCoalescer::add(double due, double tolerance) {
    const Id id = next_++;
    entries_[id] = Entry{due, due + std::max(tolerance, 0.0)};
    return id;
}

std::optional<double> LYTimerCoalescer::wakeTime() const {
    std::optional<double> wake;
    // Due 10 with tolerance 5 and due 12 with none have latest times 15 and 12: the wake-up is 12,
    // and takeDue(12) hands out both.
    for (const auto &[id, entry] : entries_)
        if (!wake || entry.latest < *wake)
            wake = entry.latest;
    return wake;
}

std::vector<LYTimerCoalescer::Id> LYTimerCoalescer::takeDue(double now) {
    std::vector<std::pair<double, Id>> due;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.due <= now) {
            due.emplace_back(it->second.due, it->first);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Ids grow with queue order, so equal dates keep it.
    std::sort(due.begin(), due.end());
    std::vector<Id> ids;
    ids.reserve(due.size());
    for (const auto &[date, id] : due)
        ids.push_back(id);
    return ids;
}
