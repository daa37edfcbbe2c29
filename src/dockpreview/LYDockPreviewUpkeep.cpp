// The upkeep of LYDockPreview: the warm cache of recent applications' cards,
// the periodic refresh of a shown preview and the health timer.

#include "base/Dispatch.h"
#include "dockpreview/LYDockObserver.h"
#include "dockpreview/LYDockPreview.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

void LYDockPreview::rememberItems(const LYWindowItems &items, const LYDockTarget &target) {
    warmApplications_.remember(items, target);
}

// Gives either a complete set of cards or an empty list, so a preview built from it needs no
// further scan or capture to show its pictures. The remembered cards are looked up against the
// window list read at this moment and the two filter settings in force.
LYWindowItems LYDockPreview::warmItemsForTarget(const LYDockTarget &target) {
    const QVariantList rows = LYPlatform().windowServer().copyWindowList(LYWindowListScope::All, true);
    const std::optional<LYWindowItems> warm = warmApplications_.items(
        target, rows, config().value("currentSpace").toBool(), config().value("multipleOnly").toBool());
    if (!warm)
        return {};
    // Only with every picture still in the catalog's cache.
    const LYWindowCatalog::Thumbnails cached =
        catalog_.cachedThumbnailsForItems(*warm, thumbnailPixels(target, warm->size()));
    // A window that cannot be previewed does not spoil the set. Of three cards with one such
    // window, the two others must both be cached; if either is missing, the whole answer is empty.
    for (const LYWindowItemRef &item : *warm)
        if (catalog_.canPreviewItem(*item) && !cached.contains(item->key))
            return {};
    for (const LYWindowItemRef &item : *warm)
        item->thumbnail = cached.value(item->key);
    return *warm;
}

// ---- refresh

void LYDockPreview::refreshWindows() {
    if (!visible_ || committing_ || refreshInFlight_ || !LYDSessionReady() || !target_)
        return;
    // Stays set through the scan and the capture of pictures, and is cleared where an answer is
    // handled, so a second refresh cannot start in between.
    refreshInFlight_ = true;
    lastRefresh_ = LYUptime();
    const quint64 g = generation_;
    // The selection is carried as a window key because the new list may have another order or
    // length, which would make an index point at a different window.
    const QString selectedKey = items_.isEmpty() ? QString() : items_.at(selected_)->key;
    catalog_.scanAllSpaces(!config().value("currentSpace").toBool(), target_->bundleID,
                           [this, alive = std::weak_ptr(alive_), g,
                            selectedKey](const LYWindowItems &items, const std::optional<LYError> &error) {
                               // The scan may answer after this object is gone; `this` is touched
                               // only once the weak pointer shows it is still alive.
                               if (!alive.expired())
                                   refreshScanned(g, selectedKey, items, error);
                           });
}

void LYDockPreview::refreshScanned(quint64 g, const QString &selectedKey, const LYWindowItems &items,
                                   const std::optional<LYError> &error) {
    // A refresh of a closed preview never reopens it.
    if (generation_ != g || !visible_ || committing_)
        return;
    if (!LYDSessionReady() || !sessionAvailable_)
        return cancel();
    // A failed scan says nothing about the windows, so it also breaks a run of empty lists: empty,
    // error, empty leaves the count at 1 and the preview open, while two empty lists in succession
    // bring it to 2.
    if (error) {
        refreshInFlight_ = false;
        emptyRefreshes_ = 0;
        log(QStringLiteral("窗口刷新暂不可用，保留现有预览：") + error->description);
        return;
    }
    if (items.isEmpty()) {
        refreshInFlight_ = false;
        // One empty list alone changes nothing.
        if (++emptyRefreshes_ >= 2 && !media_.snapshot().value(LYMediaAvailableKey).toBool())
            closeRestoring(false, true);
        return;
    }
    emptyRefreshes_ = 0;
    QHash<QString, QImage> old;
    // Collected before the capture starts, so that refreshPictured has something to fall back on
    // for windows whose new picture does not arrive.
    for (const LYWindowItemRef &item : items_)
        if (!item->thumbnail.isNull())
            old.insert(item->key, item->thumbnail);
    catalog_.prepareThumbnailsForItems(
        items, thumbnailPixels(*target_, items.size()),
        [this, alive = std::weak_ptr(alive_), g, selectedKey, items, old](const auto &pictures) {
            if (!alive.expired())
                refreshPictured(g, selectedKey, items, old, pictures);
        });
}

void LYDockPreview::refreshPictured(quint64 g, const QString &selectedKey, const LYWindowItems &items,
                                    const QHash<QString, QImage> &old,
                                    const LYWindowCatalog::Thumbnails &pictures) {
    // The capture was asynchronous as well, so the checks made after the scan are repeated before
    // anything is replaced.
    if (generation_ != g || !visible_ || committing_)
        return;
    refreshInFlight_ = false;
    if (!LYDSessionReady() || !sessionAvailable_)
        return cancel();
    // A render would take the controls from under a held press (a drag of the
    // slider, a click on the card): the windows are read again once every
    // button is let go.
    if (LYDButtonsDown()) {
        // Zero makes the refresh look long overdue, so healthTick asks for a new one at its first
        // tick without a pressed button instead of waiting out kRefreshGap.
        lastRefresh_ = 0;
        return;
    }
    // A failed capture keeps the window's previous picture.
    for (const LYWindowItemRef &item : items)
        item->thumbnail = pictures.value(item->key, old.value(item->key));
    // The pictures are attached before this point, so both the shown list and the warm cache
    // receive finished cards.
    items_ = items;
    rememberItems(items_, *target_);
    const auto kept = std::find_if(items_.begin(), items_.end(),
                                   [&](const LYWindowItemRef &item) { return item->key == selectedKey; });
    // If the selected window is gone, the index is kept but limited to the list: index 3 with
    // three cards left becomes 2. The list is not empty here, because refreshScanned returns early
    // on an empty one, so the result cannot be -1.
    selected_ = kept != items_.end() ? kept - items_.begin() : std::min<qint64>(selected_, items_.size() - 1);
    render();
}

// ---- health

void LYDockPreview::updateHealthTimer() {
    // Brings the timer in line with the present state and can be called repeatedly: it stops the
    // timer, leaves a running one alone or starts one. The reset of lastHealth_ to zero means that
    // there is no earlier tick to measure from.
    if (!healthMonitoringAllowed_ || !started_ || !interactionActive()) {
        if (health_)
            health_->invalidate();
        health_.reset();
        lastHealth_ = 0;
        return;
    }
    if (health_ && health_->isValid())
        return;
    // Set at the start so that the first tick already has a moment to measure a stall against.
    lastHealth_ = LYUptime();
    health_ = LYTimer::scheduled(
        kHealthInterval, true,
        [this, alive = std::weak_ptr(alive_)] {
            if (!alive.expired())
                healthTick();
        },
        kHealthTolerance);
}

void LYDockPreview::healthTick() {
    const double now = LYUptime();
    // updateHealthTimer makes the same test and so stops the timer from within its own tick.
    if (!interactionActive())
        return updateHealthTimer();
    // A stalled main thread, or the machine slept, or the session went.
    if ((lastHealth_ != 0 && now - lastHealth_ > kStallLimit) || !LYDSessionReady() || !sessionAvailable_) {
        cancel();
        warmApplications_.clear();
        catalog_.purgeThumbnailCache();
        media_.stop();
        return;
    }
    // Moved forward only after the stall test, which therefore measures the gap between two
    // successive ticks.
    lastHealth_ = now;
    if (visible_ && !committing_ && !refreshInFlight_ && !LYDButtonsDown() &&
        now - lastRefresh_ > kRefreshGap)
        refreshWindows();
}
