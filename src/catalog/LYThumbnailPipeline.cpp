/*
 * Serves window pictures from a cache and captures missing ones through a bounded queue. load()
 * answers at once or queues a request; startNextThumbnail() moves waiting requests into slots and
 * gets a window directory, then capture() and captured() match the window and take its picture.
 * finishThumbnail() ends a request that holds a slot: it frees the slot, stores and delivers the
 * picture and starts the next one. Queue, slots and cache belong to the main thread, and the
 * catalog's generation, compared at each stage, tells stale work from current.
 */
#include "catalog/LYThumbnailPipeline.h"

#include "base/Dispatch.h"
#include "catalog/LYPreviewScaling.h"
#include "catalog/LYThumbnailGeometry.h"
#include "catalog/LYWindowCatalog.h"
#include "catalog/LYWindowRows.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MatchTolerance = 3.0;

// Compares origin and size, not edges: with x and width both off by 3 the right edges may lie 6
// apart and still match.
bool within(const QRectF &a, const QRectF &b) {
    return std::abs(a.x() - b.x()) <= MatchTolerance && std::abs(a.y() - b.y()) <= MatchTolerance &&
           std::abs(a.width() - b.width()) <= MatchTolerance &&
           std::abs(a.height() - b.height()) <= MatchTolerance;
}

// Four units a pixel, so 320 × 200 costs 256000. The sides are widened to 64 bits before they are
// multiplied.
qint64 costOf(const QSizeF &size) {
    return qint64(size.width()) * qint64(size.height()) * 4;
}

} // namespace

std::optional<LYShareableWindow> LYCaptureWindow(const LYWindowItem &item,
                                                 const LYShareableWindows &windows) {
    for (const LYShareableWindow &window : windows) {
        if (window.windowID != item.windowID || window.ownerPID != item.pid)
            continue;
        // Number and process alone do not settle it: a window that moved 4 points since the record
        // was made is passed over.
        if (!LYFrameUsable(window.frame) || !LYFrameUsable(item.frame) || !within(window.frame, item.frame))
            continue;
        // Without the exact number, "Inbox" against "Inbox (1)" is refused, while an empty title
        // on either side is accepted.
        if (item.axWindowID == item.windowID || window.title.isEmpty() || item.title.isEmpty() ||
            window.title == item.title)
            return window;
    }
    return std::nullopt;
}

LYThumbnailPipeline::LYThumbnailPipeline(LYWindowCatalog &catalog, std::shared_ptr<LYCatalogState> state)
    : catalog_(catalog), state_(std::move(state)) {}

// Asked again at several stages, because the session or the permission can change while a request
// waits.
bool LYThumbnailPipeline::workAllowed() const {
    return catalog_.runtimeContextAllowsWork() && catalog_.previewPermissionGranted();
}

// The plain self pointer is used only once the token proves the pipeline still exists. That holds
// because the test and the call share one main turn, so the pipeline must be destroyed on main
// too.
void LYThumbnailPipeline::onMain(std::function<void(LYThumbnailPipeline &)> fn) {
    LYMainAsync([alive = std::weak_ptr<int>(alive_), self = this, fn = std::move(fn)] {
        if (alive.lock())
            fn(*self);
    });
}

QHash<QString, QImage> LYThumbnailPipeline::cachedThumbnails(const LYWindowItems &items, const QSizeF &size) {
    if (!workAllowed()) {
        catalog_.purgeThumbnailCache();
        return {};
    }
    QHash<QString, QImage> pictures;
    for (const LYWindowItemRef &item : items) {
        if (!catalog_.canPreviewItem(*item))
            continue;
        // The key contains the fitted size, so the box must go through the same fitting as in
        // load(); a key made from the raw box would miss.
        const QString key =
            LYThumbnailKey(*item, LYThumbnailSizeForFrame(size.width(), size.height(), item->frame));
        const std::optional<LYThumbnailEntry> entry = cache_.object(key);
        // Filed under the record's own key, which the cache key leaves out, so two records of one
        // window can both receive the same picture.
        if (LYThumbnailAgeValid(entry, CacheLifetime))
            pictures.insert(item->key, entry->image);
        else
            cache_.removeObject(key);
    }
    return pictures;
}

// A picture 5 s old fails here although cachedThumbnails() still hands it out; it stays in the
// cache.
bool LYThumbnailPipeline::freshlyCached(const LYWindowItem &item, const QSizeF &size) {
    const QString key =
        LYThumbnailKey(item, LYThumbnailSizeForFrame(size.width(), size.height(), item.frame));
    return LYThumbnailAgeValid(cache_.object(key), FreshAge);
}

// The completion may run before this returns: for a refused item, a fresh cached picture or a full
// queue.
void LYThumbnailPipeline::load(const LYWindowItemRef &item, const QSizeF &size, Completion completion) {
    if (!workAllowed() || item->windowID == 0 || !item->captureAllowed) {
        completion(QImage());
        return;
    }
    const QSizeF fitted = LYThumbnailSizeForFrame(size.width(), size.height(), item->frame);
    const QString key = LYThumbnailKey(*item, fitted);
    if (const std::optional<LYThumbnailEntry> entry = cache_.object(key);
        LYThumbnailAgeValid(entry, FreshAge)) {
        completion(entry->image);
        return;
    }
    // Counts waiting requests, not those in flight: with 4 in flight and 80 waiting, the next one
    // gets a null image at once.
    if (requests_.size() >= MaximumWaiting) {
        completion(QImage());
        return;
    }
    auto request = std::make_shared<LYWindowThumbnailRequest>();
    request->item = item;
    request->size = fitted;
    request->generation = state_->generation.load();
    request->cacheKey = key;
    request->completion = std::move(completion);
    request->sharp = catalog_.usesSharpThumbnails();
    requests_.push_back(request);
    startNextThumbnail();
}

void LYThumbnailPipeline::startNextThumbnail() {
    // finishThumbnail() calls back into this function, even from inside this loop, so the request
    // is popped before anything else and both conditions are read anew on each pass.
    while (activeThumbnails_ < MaximumInFlight && !requests_.empty()) {
        const LYThumbnailRequestRef request = requests_.front();
        requests_.pop_front();
        if (!current(request->generation))
            continue; // stale while it waited: dropped without a word
        active_.push_back(request);
        ++activeThumbnails_;
        // Started before the directory is asked for, so one limit covers directory, capture and
        // scaling. The timer is not cancelled; firing after the end, it finds both flags set and
        // neither delivers nor frees a slot.
        LYMainAfter(catalog_.thumbnailCaptureTimeout(),
                    [alive = std::weak_ptr<int>(alive_), self = this, request] {
                        if (alive.lock())
                            self->finishThumbnail(request, QImage(), true);
                    });
        if (!workAllowed()) {
            finishThumbnail(request, QImage(), true);
        } else if (captureContent_ && captureContentGeneration_ == request->generation) {
            // The batch's directory; the capture still starts on a later turn.
            onMain([request, windows = *captureContent_](LYThumbnailPipeline &self) {
                self.capture(request, windows, std::nullopt);
            });
        } else {
            // No directory of this generation is at hand, so the request fetches one for itself
            // and does not store it. Capturing this plainly is fine, as requestCaptureContent()
            // tests the token before it calls the handler.
            requestCaptureContent([this, request](const auto &windows, const auto &error) {
                capture(request, windows, error);
            });
        }
    }
}

void LYThumbnailPipeline::requestCaptureContent(ContentHandler handler) {
    LYPlatform().screenCapture().getShareableContent(
        true, false,
        [alive = std::weak_ptr<int>(alive_), handler = std::move(handler)](
            const std::optional<LYShareableWindows> &windows, const std::optional<LYError> &error) {
            LYMainAsync([alive, handler, windows, error] {
                if (alive.lock())
                    handler(windows, error);
            });
        });
}

void LYThumbnailPipeline::setCaptureContent(const LYShareableWindows &windows, quint64 generation) {
    captureContent_ = windows;
    captureContentGeneration_ = generation;
}

void LYThumbnailPipeline::capture(const LYThumbnailRequestRef &request,
                                  const std::optional<LYShareableWindows> &windows,
                                  const std::optional<LYError> &error) {
    // A directory that arrives after the time-out lands here with finished set.
    if (request->finished || !current(request->generation) || error || !windows || !workAllowed()) {
        finishThumbnail(request, QImage(), true);
        return;
    }
    const std::optional<LYShareableWindow> window = LYCaptureWindow(*request->item, *windows);
    if (!window) {
        finishThumbnail(request, QImage(), true);
        return;
    }
    captured(request, *window);
}

// Configures the capture of the matched window and takes it; the picture is
// scaled on the capture service's thread, unless it is stale by then.
void LYThumbnailPipeline::captured(const LYThumbnailRequestRef &request, const LYShareableWindow &window) {
    ScreenCapture &service = LYPlatform().screenCapture();
    const QSize native = LYNativeCapturePixels(window.frame.width(), window.frame.height(),
                                               service.pointPixelScale(window.windowID));
    QSizeF target = native;
    if (catalog_.capturesAtThumbnailSize())
        target = LYThumbnailSizeForFrame(request->size.width(), request->size.height(),
                                         QRectF(QPointF(0, 0), QSizeF(native)));
    LYCaptureConfiguration configuration;
    // The smaller value on each side, so a thumbnail box larger than a tiny window does not ask
    // for more than its native pixels.
    configuration.width = int(std::min<double>(native.width(), target.width()));
    configuration.height = int(std::min<double>(native.height(), target.height()));
    configuration.includesChildWindows = request->item->pid != LYPlatform().workspace().processIdentifier();
    if (!workAllowed()) {
        finishThumbnail(request, QImage(), true);
        return;
    }
    // The callback may run off the main thread, so there it touches the shared state, held weakly,
    // and copied values; self is used after the hop to main.
    service.captureImage(window.windowID, configuration,
                         [state = std::weak_ptr(state_), alive = std::weak_ptr<int>(alive_), self = this,
                          request, generation = request->generation, size = request->size,
                          sharp = request->sharp](const QImage &image, const std::optional<LYError> &error) {
                             // Stays null on an error or when stale, and is still handed back,
                             // since the slot has to be freed either way.
                             QImage scaled;
                             const std::shared_ptr<LYCatalogState> live = state.lock();
                             if (!error && !image.isNull() && live && live->generation.load() == generation &&
                                 LYCatalogWorkAllowed(*live))
                                 scaled = sharp ? LYSharpPreviewImage(image, size.width(), size.height())
                                                : LYResampledPreviewImage(image, size.width(), size.height());
                             LYMainAsync([alive, self, request, scaled] {
                                 if (alive.lock())
                                     self->finishThumbnail(request, scaled, true);
                             });
                         });
}

void LYThumbnailPipeline::finishThumbnail(const LYThumbnailRequestRef &request, QImage image,
                                          bool releaseSlot) {
    // Noted before the flag is set, so the first call delivers and later ones do not.
    const bool wasFinished = request->finished;
    request->finished = true;
    // With 4 in flight, a time-out brings the count to 3 and the late answer of the same request
    // leaves it there.
    if (releaseSlot && !request->slotReleased) {
        request->slotReleased = true;
        std::erase(active_, request);
        activeThumbnails_ = std::max(0, activeThumbnails_ - 1);
    }
    // No window picture stays in memory while the session is not usable.
    if (!catalog_.runtimeContextAllowsWork()) {
        request->item->thumbnail = QImage();
        cache_.removeAllObjects();
        image = QImage();
    }
    if (!wasFinished && current(request->generation)) {
        if (!image.isNull()) {
            const double time = LYUptime();
            cache_.setObject(request->cacheKey, LYThumbnailEntry{image, time}, costOf(request->size));
            // The storing time identifies the entry. Stored at 10 and replaced at 30, the timer at
            // 70 sees 30 and leaves the newer picture to its own timer at 90.
            LYMainAfter(CacheLifetime,
                        [alive = std::weak_ptr<int>(alive_), self = this, key = request->cacheKey, time] {
                            if (!alive.lock())
                                return;
                            const std::optional<LYThumbnailEntry> entry = self->cache_.object(key);
                            if (entry && entry->time == time)
                                self->cache_.removeObject(key);
                        });
        }
        request->completion(image);
    }
    startNextThumbnail();
}

void LYThumbnailPipeline::cancel() {
    captureContent_.reset();
    // Emptied before the loop, because finishThumbnail() starts the next waiting request.
    requests_.clear();
    // A copy, since finishThumbnail() erases from active_ during the loop. If the generation had
    // not moved, these requests would still call their completions, with null images.
    const std::vector<LYThumbnailRequestRef> inFlight = active_;
    for (const LYThumbnailRequestRef &request : inFlight)
        finishThumbnail(request, QImage(), true);
}
