#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <optional>

// One cached window picture and the uptime it was stored at.
struct LYThumbnailEntry {
    QImage image;
    double time = 0;
};

// Whether an entry holds a picture stored less than maxAge seconds ago (and
// not in the future).
bool LYThumbnailAgeValid(const std::optional<LYThumbnailEntry> &entry, double maxAge);

// The window pictures of one catalog, in memory only, bounded by a count and
// a total cost (the caller's estimate of an entry's bytes). When a limit is
// passed the least recently stored or read entries go first, the new one too
// if it alone is too costly. Main thread only.
class LYThumbnailCache {
  public:
    static constexpr int CountLimit = 80;
    static constexpr qint64 CostLimit = 25'165'824; // 24 MiB

    std::optional<LYThumbnailEntry> object(const QString &key);
    void setObject(const QString &key, const LYThumbnailEntry &entry, qint64 cost);
    void removeObject(const QString &key);
    void removeAllObjects();

    int count() const { return int(entries_.size()); }
    qint64 totalCost() const { return totalCost_; }

  private:
    struct Slot {
        LYThumbnailEntry entry;
        qint64 cost = 0;
        quint64 use = 0; // larger: used more recently
    };
    void evict();

    QHash<QString, Slot> entries_;
    qint64 totalCost_ = 0;
    quint64 uses_ = 0;
};
