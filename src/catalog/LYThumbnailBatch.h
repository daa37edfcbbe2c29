#pragma once

#include "catalog/LYThumbnailPipeline.h"
#include "catalog/LYWindowItem.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <functional>
#include <memory>

class LYWindowCatalog;

// The pictures of one page of windows. What the cache holds comes at once;
// the rest is captured with one directory query for the whole batch. The
// completion runs exactly once, when every capture was delivered or after
// 1.25 s, whichever comes first; a batch made stale (a scan, cancel or purge
// of its catalog) neither completes nor delivers. A progressive batch (with
// a progress function) also reports every capture as it arrives, before and
// after the completion, retries a failed capture once after 150 ms, and at
// 4.0 s reports the windows still without a picture and cancels the
// catalog. Main thread only; the batch lives in its timers and callbacks.
class LYThumbnailBatch : public std::enable_shared_from_this<LYThumbnailBatch> {
  public:
    static constexpr int MaximumCaptures = 80;
    using Progress = std::function<void(const LYWindowItemRef &item, const QImage &image)>;
    using Completion = std::function<void(const QHash<QString, QImage> &pictures)>;

    // `alive` fences the catalog: nothing runs once it is gone.
    static void start(LYWindowCatalog &catalog, std::weak_ptr<int> alive, const LYWindowItems &items,
                      const QSizeF &size, Progress progress, Completion completion);

    LYThumbnailBatch(LYWindowCatalog &catalog, std::weak_ptr<int> alive, const QSizeF &size,
                     Progress progress, Completion completion);

  private:
    void begin(const std::optional<LYShareableWindows> &windows, const std::optional<LYError> &error);
    void load(const LYWindowItemRef &item, bool retry);
    void deliver(const LYWindowItemRef &item, const QImage &image);
    void finish();
    void close();
    bool stale() const;
    bool workAllowed() const;
    // Runs fn on this batch after `seconds` on main while the catalog lives.
    void after(double seconds, void (LYThumbnailBatch::*fn)());

    LYWindowCatalog &catalog_;
    std::weak_ptr<int> alive_;
    const QSizeF size_;
    const Progress progress_;
    const Completion completion_;
    quint64 generation_ = 0;
    QHash<QString, QImage> results_;
    LYWindowItems pending_;
    QSet<QString> delivered_;
    int remaining_ = 0;
    bool completed_ = false;
    bool closed_ = false;
};
