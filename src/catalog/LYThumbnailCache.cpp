/*
 * Keeps window pictures by key within limits on count and total cost. Reads and writes stamp an
 * entry from one rising counter, and a write ends by evicting the lowest stamps while a limit is
 * passed.
 */
#include "catalog/LYThumbnailCache.h"

#include "base/Dispatch.h"

bool LYThumbnailAgeValid(const std::optional<LYThumbnailEntry> &entry, double maxAge) {
    if (!entry || entry->image.isNull())
        return false;
    const double age = LYUptime() - entry->time;
    return age >= 0 && age < maxAge;
}

std::optional<LYThumbnailEntry> LYThumbnailCache::object(const QString &key) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    it->use = ++uses_;
    return it->entry;
}

void LYThumbnailCache::setObject(const QString &key, const LYThumbnailEntry &entry, qint64 cost) {
    // Takes the old entry's cost off the total first, so that replacing a key does not count it
    // twice.
    removeObject(key);
    entries_.insert(key, Slot{entry, cost, ++uses_});
    totalCost_ += cost;
    evict();
}

void LYThumbnailCache::removeObject(const QString &key) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    totalCost_ -= it->cost;
    entries_.erase(it);
}

void LYThumbnailCache::removeAllObjects() {
    entries_.clear();
    totalCost_ = 0;
}

// At most 80 entries: a linear search for the oldest is cheap.
void LYThumbnailCache::evict() {
    // A new entry costing more than CostLimit empties the whole cache: its stamp is the highest,
    // so it goes last.
    while (!entries_.isEmpty() && (entries_.size() > CountLimit || totalCost_ > CostLimit)) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->use < oldest->use)
                oldest = it;
        totalCost_ -= oldest->cost;
        entries_.erase(oldest);
    }
}
