#pragma once

#include <QImage>
#include <QString>
#include <list>
#include <mutex>
#include <optional>

// The media backend's covers, keyed by LYMediaArtworkCacheKey: at most 8
// entries and a total cost of 4 MiB, each cover costing 400 KiB; the least
// recently used go first. Written on main, read on the read queue: any thread.
class LYMediaArtworkCache {
  public:
    static constexpr int CountLimit = 8;
    static constexpr qint64 TotalCostLimit = 4194304;
    static constexpr qint64 EntryCost = 409600;

    std::optional<QImage> object(const QString &key);
    void insert(const QString &key, const QImage &image);
    void clear();
    int count() const;

  private:
    mutable std::mutex mutex_;
    std::list<std::pair<QString, QImage>> entries_; // most recently used first
};
