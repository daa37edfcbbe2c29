#pragma once

#include "base/LYError.h"
#include "catalog/LYCatalogState.h"
#include "catalog/LYThumbnailCache.h"
#include "catalog/LYWindowItem.h"
#include "platform/ScreenCapture.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LYWindowCatalog;

using LYShareableWindows = QList<LYShareableWindow>;

// The directory's window that is the record's window: the first with the
// record's window number and process, whose frame and the record's are both
// usable and within 3.0 points on every side, and whose title equals the
// record's unless either is empty or the record has its exact window number.
std::optional<LYShareableWindow> LYCaptureWindow(const LYWindowItem &item, const LYShareableWindows &windows);

// One capture of one window's picture (waiting, in flight, then finished).
struct LYWindowThumbnailRequest {
    LYWindowItemRef item;
    QSizeF size;            // the fitted thumbnail size
    quint64 generation = 0; // the catalog's when the request was made
    QString cacheKey;
    std::function<void(const QImage &image)> completion; // a null image: no picture
    bool finished = false;                               // it never delivers again
    bool slotReleased = false;                           // its in-flight slot was given back
    bool sharp = false;                                  // scaled with the sharp scaler
};
using LYThumbnailRequestRef = std::shared_ptr<LYWindowThumbnailRequest>;

// The thumbnail side of one catalog: its picture cache, the queue of
// captures with at most four in flight and 80 waiting, the hard time-out of
// each capture, and the window directory a batch fetched. State and
// completions on the main thread; a captured picture is scaled on the
// capture service's thread and handed back to main. A request ends exactly
// once; a late answer after its time-out or a cancel delivers nothing and
// frees no slot.
class LYThumbnailPipeline {
  public:
    static constexpr int MaximumInFlight = 4;
    static constexpr int MaximumWaiting = 80;
    static constexpr double CacheLifetime = 60;
    static constexpr double FreshAge = 1.0; // a picture this young is not captured again
    using Completion = std::function<void(const QImage &image)>;
    // Main thread.
    using ContentHandler = std::function<void(const std::optional<LYShareableWindows> &windows,
                                              const std::optional<LYError> &error)>;

    LYThumbnailPipeline(LYWindowCatalog &catalog, std::shared_ptr<LYCatalogState> state);
    LYThumbnailPipeline(const LYThumbnailPipeline &) = delete;
    LYThumbnailPipeline &operator=(const LYThumbnailPipeline &) = delete;

    // WindowItemKey → picture younger than 60 s; older entries are removed.
    // With the work guard closed or without permission the catalog purges
    // and the map is empty.
    QHash<QString, QImage> cachedThumbnails(const LYWindowItems &items, const QSizeF &size);
    void load(const LYWindowItemRef &item, const QSizeF &size, Completion completion);
    // Whether the item's picture for this box was stored less than 1.0 s ago.
    bool freshlyCached(const LYWindowItem &item, const QSizeF &size);

    // Asks the capture service for its directory; the handler runs on main
    // on a later turn, while this pipeline lives.
    void requestCaptureContent(ContentHandler handler);
    void setCaptureContent(const LYShareableWindows &windows, quint64 generation);
    void forgetCaptureContent() { captureContent_.reset(); }

    // After the catalog's generation moved: forgets the directory, drops the
    // waiting requests and ends those in flight, all without completions.
    void cancel();
    LYThumbnailCache &cache() { return cache_; }
    int activeThumbnails() const { return activeThumbnails_; }
    int waitingThumbnails() const { return int(requests_.size()); }

  private:
    void startNextThumbnail();
    void finishThumbnail(const LYThumbnailRequestRef &request, QImage image, bool releaseSlot);
    void capture(const LYThumbnailRequestRef &request, const std::optional<LYShareableWindows> &windows,
                 const std::optional<LYError> &error);
    void captured(const LYThumbnailRequestRef &request, const LYShareableWindow &window);
    bool current(quint64 generation) const { return state_->generation.load() == generation; }
    bool workAllowed() const;
    // Runs fn on main on a later turn while this pipeline lives.
    void onMain(std::function<void(LYThumbnailPipeline &)> fn);

    LYWindowCatalog &catalog_;
    std::shared_ptr<LYCatalogState> state_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences work posted to main
    LYThumbnailCache cache_;
    std::deque<LYThumbnailRequestRef> requests_;
    std::vector<LYThumbnailRequestRef> active_; // in flight
    int activeThumbnails_ = 0;
    std::optional<LYShareableWindows> captureContent_;
    quint64 captureContentGeneration_ = 0;
};
