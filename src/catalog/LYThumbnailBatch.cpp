/*
 * Fills a page of window pictures from the cache and from captures, and answers through callbacks.
 * The cached pictures are taken first, then timers are armed and the window directory is
 * requested; its arrival starts one load per pending item, and the answers gather in results_
 * until the batch finishes. completed_ means the completion has had its turn, closed_ that no
 * further picture is accepted. The generation recorded at the start is compared at each later
 * stage, so an outdated batch falls silent.
 */
#include "catalog/LYThumbnailBatch.h"

#include "base/Dispatch.h"
#include "base/LYAssertMain.h"
#include "catalog/LYWindowCatalog.h"

LYThumbnailBatch::LYThumbnailBatch(LYWindowCatalog &catalog, std::weak_ptr<int> alive, const QSizeF &size,
                                   Progress progress, Completion completion)
    : catalog_(catalog), alive_(std::move(alive)), size_(size), progress_(std::move(progress)),
      completion_(std::move(completion)) {}

void LYThumbnailBatch::start(LYWindowCatalog &catalog, std::weak_ptr<int> alive, const LYWindowItems &items,
                             const QSizeF &size, Progress progress, Completion completion) {
    if (!LYIsMainThread())
        LYAssertMain("thumbnail batch on main thread");
    auto batch = std::make_shared<LYThumbnailBatch>(catalog, std::move(alive), size, std::move(progress),
                                                    std::move(completion));
    // Taken before the lookup, so that a purge inside it shows up as a change of generation.
    batch->generation_ = catalog.generation();
    batch->results_ = catalog.cachedThumbnailsForItems(items, size);
    // The lookup purges, and so cancels, when the guard is closed.
    if (batch->stale()) {
        batch->completion_({});
        return;
    }
    // Items past the limit get no capture and no progress call; the completion carries them only
    // if the cache had them.
    for (const LYWindowItemRef &item : items)
        if (batch->pending_.size() < MaximumCaptures && catalog.canPreviewItem(*item) &&
            !catalog.freshlyCached(*item, size))
            batch->pending_.append(item);
    if (batch->pending_.isEmpty()) {
        batch->completion_(batch->results_);
        return;
    }
    batch->remaining_ = int(batch->pending_.size());
    batch->after(catalog.thumbnailPreparationTimeout(), &LYThumbnailBatch::finish);
    if (batch->progress_)
        batch->after(catalog.progressiveThumbnailTimeout(), &LYThumbnailBatch::close);
    catalog.requestCaptureContent(
        [batch](const auto &windows, const auto &error) { batch->begin(windows, error); });
}

// The timer's shared pointer keeps the batch alive until it fires; alive_ is tested first because
// fn may use catalog_, a plain reference.
void LYThumbnailBatch::after(double seconds, void (LYThumbnailBatch::*fn)()) {
    LYMainAfter(seconds, [self = shared_from_this(), fn] {
        if (self->alive_.lock())
            ((*self).*fn)();
    });
}

bool LYThumbnailBatch::stale() const {
    return catalog_.generation() != generation_;
}

bool LYThumbnailBatch::workAllowed() const {
    return catalog_.runtimeContextAllowsWork() && catalog_.previewPermissionGranted();
}

void LYThumbnailBatch::begin(const std::optional<LYShareableWindows> &windows,
                             const std::optional<LYError> &error) {
    if (stale() || closed_ || (completed_ && !progress_))
        return;
    if (!workAllowed()) {
        finish();
        return;
    }
    const bool directory = windows && !error;
    if (directory)
        catalog_.setCaptureContent(*windows, generation_);
    else if (!progress_) {
        finish(); // the completion carries the cached pictures
        return;
    }
    // A failed directory leaves each capture to fetch its own, without retry.
    for (const LYWindowItemRef &item : pending_)
        load(item, directory);
}

void LYThumbnailBatch::load(const LYWindowItemRef &item, bool retry) {
    auto answer = [self = shared_from_this(), item](const QImage &image) { self->deliver(item, image); };
    if (progress_)
        catalog_.loadRecoverableThumbnailForItem(item, size_, generation_, retry, answer);
    else
        catalog_.loadThumbnailForItem(item, size_, answer);
}

// The first answer for a key counts, null or not, so a failed capture also brings the batch nearer
// its end; a picture from the cache then stays in results_.
void LYThumbnailBatch::deliver(const LYWindowItemRef &item, const QImage &image) {
    if (closed_ || stale() || (completed_ && !progress_) || delivered_.contains(item->key))
        return;
    if (!workAllowed()) {
        catalog_.purgeThumbnailCache();
        return;
    }
    delivered_.insert(item->key);
    if (!image.isNull())
        results_.insert(item->key, image);
    if (progress_)
        progress_(item, image);
    if (--remaining_ == 0) {
        // Closed here so that the close timer still to come does not cancel the catalog.
        closed_ = true;
        finish();
    }
}

void LYThumbnailBatch::finish() {
    if (completed_)
        return;
    // Set before the completion is called, so that nothing it triggers can run it a second time.
    completed_ = true;
    if (stale())
        return;
    if (workAllowed()) {
        completion_(results_);
        return;
    }
    catalog_.purgeThumbnailCache();
    completion_({});
}

void LYThumbnailBatch::close() {
    if (closed_ || stale())
        return;
    closed_ = true;
    if (!workAllowed()) {
        catalog_.purgeThumbnailCache();
        return;
    }
    for (const LYWindowItemRef &item : pending_)
        if (!delivered_.contains(item->key))
            progress_(item, QImage());
    // Before the cancel, which makes the batch stale: finish would then return without calling the
    // completion.
    finish();
    catalog_.cancel();
}
