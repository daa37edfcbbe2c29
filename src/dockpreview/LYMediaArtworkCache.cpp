/*
 * Holds recent covers in a list ordered by use, behind one mutex that each method takes. A lookup
 * moves its entry to the front and an insertion starts there, so eviction can simply drop from the
 * back.
 */
#include "dockpreview/LYMediaArtworkCache.h"

#include <algorithm>

std::optional<QImage> LYMediaArtworkCache::object(const QString &key) {
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const auto &entry) { return entry.first == key; });
    if (it == entries_.end())
        return std::nullopt;
    // Splicing relinks the node without copying the entry.
    entries_.splice(entries_.begin(), entries_, it);
    return entries_.front().second;
}

void LYMediaArtworkCache::insert(const QString &key, const QImage &image) {
    std::lock_guard lock(mutex_);
    // Dropping the old entry first keeps keys unique.
    std::erase_if(entries_, [&](const auto &entry) { return entry.first == key; });
    entries_.emplace_front(key, image);
    // Eight entries cost 3276800, below the cost limit, so the count limit takes effect first.
    while (qsizetype(entries_.size()) > CountLimit || qint64(entries_.size()) * EntryCost > TotalCostLimit)
        entries_.pop_back();
}

void LYMediaArtworkCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

int LYMediaArtworkCache::count() const {
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}
