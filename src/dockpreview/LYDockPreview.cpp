/*
 * Opens, switches and closes a preview panel for the Dock icon under the pointer. Observer reports
 * enter at observerTarget, which leads to openTarget once an icon has been hovered long enough.
 * openTarget either shows warm items at once or starts a scan that goes on through scanFinished
 * and thumbnailsArrived to drawPanel. closeRestoring returns the state to idle and is also run by
 * openTarget before each new target. generation_ moves on every open and close, and the scan,
 * picture and media-wait callbacks carry the value they started with, so late answers are dropped.
 */
#include "dockpreview/LYDockPreview.h"

#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
#include "catalog/LYWindowError.h"
#include "dockpreview/DPBridge.h"
#include "dockpreview/DPPlacement.h"
#include "dockpreview/LYDockProbe.h"
#include "platform/Displays.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <cmath>

namespace {

const QString kOpeningMessage = QStringLiteral("点击缩略图打开窗口 · Esc关闭预览");
const QString kPermissionMessage = QStringLiteral("窗口预览需要屏幕录制权限");

// Rounds to whole milliseconds: 0.1234 s becomes "123".
QString milliseconds(double seconds) {
    return QString::number(seconds * 1000, 'f', 0);
}

} // namespace

LYDockPreview::LYDockPreview(const QString &dataURL, std::unique_ptr<LYWindowGestures> gestures)
    : store_(dataURL.isEmpty() ? LYDockPreviewStore() : LYDockPreviewStore(dataURL)),
      gestures_(std::move(gestures)) {
    store_.onApply = [this] { applySettings(); };
    store_.onWillAlert = [this] { cancel(); };
    // While the panel shows, the observer probes through it and keeps its
    // fast pace wherever the pointer is, so a pointer leaving the cards (for
    // the bare desktop, or off it) is seen outside within a few reports.
    presenter_.onPlaced = [this](const QRectF &frame, quint32 windowNumber) {
        // Window number 0 means that no panel is placed, and it withdraws the authorisation.
        observer_.setPreviewInputRegion(frame, windowNumber, windowNumber != 0);
    };
    // The baseline for applySettings, so that the first save announces a change only if the
    // enabled setting really differs.
    enabledInForce_ = isEnabled();
}

// The callbacks capture this, and onPlaced does so without a liveness check, so they are detached
// before the members are destroyed.
LYDockPreview::~LYDockPreview() {
    presenter_.onPlaced = nullptr;
    observer_.onUpdate = nullptr;
    media_.onChange = nullptr;
    if (gestures_)
        gestures_->onSwipe = nullptr;
    if (health_)
        health_->invalidate();
}

// ---- life cycle

void LYDockPreview::start() {
    if (started_)
        return;
    started_ = true;
    healthMonitoringAllowed_ = true;
    // Set before observer_.start(), as the observer requires.
    observer_.onUpdate = [this, alive = std::weak_ptr(alive_)](const std::optional<LYDockTarget> &target,
                                                               const QPointF &pointer, bool down) {
        if (!alive.expired())
            observerTarget(target, pointer, down);
    };
    media_.onChange = [this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired())
            mediaChanged();
    };
    if (gestures_)
        gestures_->onSwipe = [this, alive = std::weak_ptr(alive_)](int fingers, double dx, double dy) {
            if (!alive.expired())
                swipe(fingers, dx, dy);
        };
    updateHealthTimer();
    // When disabled, the preview still counts as started but does not observe; applySettings
    // starts the observer when a later save enables it.
    if (isEnabled()) {
        observer_.start();
        observing_ = true;
    }
}

void LYDockPreview::stop() {
    // cancel reaches updateHealthTimer through closeRestoring, so this flag has to fall first.
    healthMonitoringAllowed_ = false;
    cancel();
    warmApplications_.clear();
    // From here observerTarget refuses any report that still arrives, and start may be called
    // again.
    started_ = false;
    updateHealthTimer();
    observer_.stop();
    observing_ = false;
    media_.stop();
    if (gestures_)
        gestures_->stop();
    catalog_.purgeThumbnailCache();
    mousePairs_.clear();
    keyPairs_.clear();
}

// Closes without giving the focus back and suppresses the target's bundle. An icon still under the
// pointer therefore does not reopen its preview until a report names another icon or none.
void LYDockPreview::cancel() {
    closeRestoring(false, true);
}

// Losing the session closes the preview and drops cached windows and pictures. Regaining it
// reopens nothing by itself; the next hover does.
void LYDockPreview::setSessionAvailable(bool available) {
    sessionAvailable_ = available;
    observer_.setSessionAvailable(available);
    if (available)
        return;
    cancel();
    warmApplications_.clear();
    catalog_.purgeThumbnailCache();
    media_.stop();
    keyPairs_.clear();
    mousePairs_.clear();
}

// Changes nothing in force directly: the effects come through applySettings, so a failed save
// leaves the present state running.
void LYDockPreview::setEnabled(bool enabled) {
    QJsonObject settings = config();
    settings["enabled"] = enabled;
    store_.save(settings);
}

// After every successful save, in this order.
void LYDockPreview::applySettings() {
    // The open preview, the warm items and the pictures were made under the earlier settings, such
    // as height and currentSpace, so none is carried over.
    cancel();
    warmApplications_.clear();
    catalog_.purgeThumbnailCache();
    const bool enabled = isEnabled();
    // Compared with observing_, so a save that leaves the enabled setting alone does not restart
    // the observer.
    if (started_ && enabled != observing_) {
        if (enabled)
            observer_.start();
        else
            observer_.stop();
        observing_ = enabled;
    }
    // The exchange stands left of the && and so runs even without a listener; enabledInForce_
    // stays current either way.
    if (enabled != std::exchange(enabledInForce_, enabled) && onEnabledChanged)
        onEnabledChanged(enabled);
    if (onChange)
        onChange();
}

bool LYDockPreview::needsPointer() const {
    // Entries left in mousePairs_ keep this true even after the preview has closed or been
    // disabled.
    if (interactionActive() || !mousePairs_.isEmpty())
        return true;
    return isEnabled() && (config().value("clickBehavior").toDouble() != 0 ||
                           config().value("iconScrollUp").toString() != QLatin1String("none") ||
                           config().value("iconScrollDown").toString() != QLatin1String("none"));
}

bool LYDockPreview::mediaPreviewEnabled() const {
    return config().value("mediaEnabled").toBool();
}

void LYDockPreview::log(const QString &line) const {
    if (onDiagnostic)
        onDiagnostic(line);
}

// ---- the hover decision

bool LYDockPreview::usable(const LYDockTarget &target) const {
    const QJsonArray exclusions = config().value("exclusions").toArray();
    return target.pid > 0 && !exclusions.contains(QJsonValue(target.bundleID)) &&
           target.bundleID != suppressedBundle_;
}

// Makes the hover delay start afresh with the next usable icon reported.
void LYDockPreview::clearCandidate() {
    candidateID_.clear();
    candidateSince_ = 0;
}

void LYDockPreview::observerTarget(const std::optional<LYDockTarget> &reported, const QPointF &pointer,
                                   bool down) {
    const bool interacting = interactionActive();
    // Idle without a target: nothing is read, nothing is asked.
    if (!reported && !interacting) {
        // Leaving the icons also lifts the suppression, so coming back to the same icon can open
        // it again.
        clearCandidate();
        suppressedBundle_.clear();
        return;
    }
    if (!started_ || !isEnabled() || !sessionAvailable_ || !LYDSessionReady()) {
        if (interacting)
            cancel();
        return;
    }
    const double now = LYUptime();
    if (!presentable()) {
        if (interacting)
            cancel();
        else
            clearCandidate();
        return;
    }
    std::optional<LYDockTarget> t = reported;
    // Another icon while a preview is up: switch at once, without the delay.
    if (t && usable(*t) && interacting && target_ &&
        (t->bundleID != target_->bundleID || t->pid != target_->pid) && !down) {
        // This comes before the panel test, so another icon wins even where the panel's area
        // reaches it. The pid is part of the comparison because a relaunched application keeps its
        // bundle identifier.
        insidePanel_ = false;
        openTarget(*t);
        return;
    }
    PanelTest test;
    if (interacting && presenter_.panelVisible()) {
        // A foreign window above the panel's level also hides the icon, so the reported target is
        // dropped and cannot keep the preview open.
        test = panelTest(pointer);
        if (test.covered)
            t.reset();
    }
    insidePanel_ = test.inside;
    if (!presentable()) {
        cancel();
        return;
    }
    bool retain = false;
    if (t) {
        // Suppression lasts only while reports keep naming the suppressed icon.
        if (suppressedBundle_ != t->bundleID)
            suppressedBundle_.clear();
    } else {
        suppressedBundle_.clear();
        // A probe that expires is reported as empty although the pointer may not have moved. A
        // target seen at most kRetainAge ago is kept if its icon is still what lies under the
        // pointer.
        retain = interacting && target_ && now - target_->observedAt <= kRetainAge &&
                 canRetainIconAtPoint(pointer);
    }
    if (test.inside || test.bridge || retain) {
        // 0 means that the pointer is not outside; the grace period starts again from the next
        // report outside.
        outsideSince_ = 0;
        return;
    }
    // Nothing opens or closes while a button is held.
    if (down) {
        // A press during the hover delay restarts the delay. outsideSince_ is left alone, so time
        // spent with the button held counts towards a grace period already running.
        if (!visible_)
            clearCandidate();
        return;
    }
    if (t && usable(*t)) {
        outsideSince_ = 0;
        if (interacting && target_ && target_->bundleID == t->bundleID) {
            // Compared before target_ is replaced. The replacement also renews observedAt, on
            // which the retention above depends; the windows are not scanned again.
            const bool moved = target_->frame != t->frame;
            target_ = t;
            if (moved && visible_)
                presenter_.position(*target_);
            return;
        }
        if (candidateID_ == t->bundleID) {
            // Counted from the first report on the icon, never restarted by later ones.
            if (now - candidateSince_ >= config().value("delay").toDouble())
                openTarget(*t);
        } else {
            // The first report only records the candidate. With a delay of 0.3 and a first report
            // at 10.0, the first report at 10.3 or later opens it; even a delay of 0 needs a
            // second report.
            candidateID_ = t->bundleID;
            candidateSince_ = now;
        }
        return;
    }
    clearCandidate();
    if (!interacting)
        return;
    if (outsideSince_ == 0)
        outsideSince_ = now;
    // Gives the focus back if live preview moved it, and does not suppress, so returning to the
    // icon opens it again after the delay.
    if (now - outsideSince_ > kOutsideGrace)
        closeRestoring(true, false);
}

// Tells whether the pointer is on the panel, on the bridge between icon and panel, or under a
// foreign window. The window list is copied only when geometry already puts the point in the panel
// or the bridge.
LYDockPreview::PanelTest LYDockPreview::panelTest(const QPointF &pointer) const {
    PanelTest test;
    const QRectF panel = presenter_.panelCG();
    const bool inRect = LYDRectContains(panel, pointer);
    const bool bridge = target_ && DPInBridge(target_->edge, pointer, target_->frame, panel);
    if (!inRect && !bridge)
        return test;
    const QVariantList rows =
        LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    const std::optional<QVariantMap> top = LYTopWindowAtPoint(rows, pointer);
    const quint32 number = top ? top->value(LYWindowNumberKey).toUInt() : 0;
    // Being within the frame is not enough: the panel must also be the topmost window there.
    test.inside = inRect && top && number == presenter_.windowNumber();
    // No window has to match here, since the gap between icon and panel shows whatever lies behind
    // it.
    test.bridge = bridge;
    // Another application's window above the panel's level hides both.
    if (top && top->value(LYWindowLayerKey).toInt() > presenter_.level() &&
        top->value(LYWindowOwnerPIDKey).toInt() != LYPlatform().workspace().processIdentifier()) {
        test.bridge = false;
        test.covered = true;
    }
    return test;
}

bool LYDockPreview::canRetainIconAtPoint(const QPointF &point) const {
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !target_ ||
        !LYDRectContains(target_->frame, point) || !LYDRectContains(target_->screenFrame, point))
        return false;
    Workspace &workspace = LYPlatform().workspace();
    const std::optional<LYRunningApplication> app = workspace.runningApplication(target_->pid);
    // A pid can be reused by another process, so the bundle identifier is checked as well.
    if (!app || app->terminated || app->bundleIdentifier != target_->bundleID)
        return false;
    const qint32 dock = LYDDockProcess();
    const std::optional<QVariantMap> top = LYTopWindowAtPoint(
        LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true), point);
    // LYDDockProcess gives 0 when there is no Dock, and a missing owner pid also reads as 0;
    // without dock > 0 the two would match.
    return dock > 0 && top && top->value(LYWindowOwnerPIDKey).toInt() == dock;
}

// ---- opening

void LYDockPreview::openTarget(const LYDockTarget &t) {
    const double now = LYUptime();
    LYWindowItems warm = warmItemsForTarget(t);
    // Too few warm windows do not end the opening: it falls back to a scan, and scanFinished
    // decides on fresh items.
    if (config().value("multipleOnly").toBool() && warm.size() < 2)
        warm.clear();
    // Once live preview has moved the focus, the frontmost application is no longer the user's
    // own, so the remembered one is kept. This must be read before closeRestoring clears
    // liveChanged_.
    const std::optional<LYRunningApplication> origin =
        liveChanged_ ? originApp_ : LYPlatform().workspace().frontmostApplication();
    // While this is set, closeRestoring leaves the panel on screen and does not report it hidden,
    // so a switch between icons does not blink.
    transferring_ = interactionActive() && presenter_.panelVisible();
    const bool transferred = transferring_;
    // Must come before closeRestoring, which empties the items the panel is still showing.
    if (transferring_)
        presenter_.freeze(config(), columns_, selected_);
    closeRestoring(false, false);
    transferring_ = false;
    if (!LYDSessionReady() || !isEnabled() || !presentable()) {
        // A switch that cannot go on ends the presentation it kept.
        if (transferred) {
            presenter_.orderOut();
            presentedBundleID_.clear();
            presentedPID_ = 0;
            if (onVisibilityChanged)
                onVisibilityChanged(false);
        }
        return;
    }
    target_ = t;
    selected_ = 0;
    requestStartedAt_ = now;
    scanFinishedAt_ = 0;
    recordedPresentation_ = false;
    opening_ = true;
    updateHealthTimer();
    scanFinished_ = false;
    originApp_ = origin;
    lastPreviewKey_.clear();
    log(QStringLiteral("开始准备 %1 Dock预览%2")
            .arg(QYIsolatedName(t.appName), warm.isEmpty() ? QString() : QStringLiteral("（已核验缓存）")));
    message_ = kOpeningMessage;
    // Taken after closeRestoring has moved the counter, so the callbacks below carry the number of
    // this opening.
    const quint64 g = ++generation_;
    if (onVisibilityChanged)
        onVisibilityChanged(true);
    if (mediaPreviewEnabled())
        media_.startForBundleID(t.bundleID);
    if (!warm.isEmpty()) {
        // Shown at once, without a scan.
        items_ = warm;
        findOriginal();
        scanFinished_ = true;
        scanFinishedAt_ = LYUptime();
        show();
        return;
    }
    catalog_.scanAllSpaces(!config().value("currentSpace").toBool(), t.bundleID,
                           [this, alive = std::weak_ptr(alive_), g, t](const LYWindowItems &items,
                                                                       const std::optional<LYError> &error) {
                               if (!alive.expired())
                                   scanFinished(g, t, items, error);
                           });
}

void LYDockPreview::scanFinished(quint64 g, const LYDockTarget &t, const LYWindowItems &items,
                                 const std::optional<LYError> &error) {
    // The preview was closed or switched while the scan ran.
    if (g != generation_ || !opening_)
        return;
    scanFinished_ = true;
    scanFinishedAt_ = LYUptime();
    if (!LYDSessionReady() || !sessionAvailable_) {
        cancel();
        return;
    }
    // An error is only logged; the items go through the same steps, so an empty list ends in
    // closing or in the wait for media.
    if (error)
        log(error->description);
    items_ = items;
    rememberItems(items_, t);
    findOriginal();
    if (items_.isEmpty() || (config().value("multipleOnly").toBool() && items_.size() < 2)) {
        // A panel kept from a switch still shows the previous application and has to go, even if a
        // media card follows.
        presenter_.orderOut();
        presentedBundleID_.clear();
        presentedPID_ = 0;
        if (mediaPreviewEnabled() && media_.snapshot().value(LYMediaAvailableKey).toBool()) {
            show();
            return;
        }
        if (!mediaPreviewEnabled()) {
            // Suppressed, because the pointer is still on the icon and each elapsed delay would
            // otherwise start another fruitless scan.
            closeRestoring(false, true);
            return;
        }
        // The media card may still come: playing information arrives within the wait.
        LYMainAfter(kMediaWait, [this, alive = std::weak_ptr(alive_), g] {
            if (!alive.expired() && generation_ == g && opening_)
                closeRestoring(false, true);
        });
        return;
    }
    const QSizeF size = thumbnailPixels(t, items_.size());
    const LYWindowCatalog::Thumbnails cached = catalog_.cachedThumbnailsForItems(items_, size);
    bool complete = true;
    for (const LYWindowItemRef &item : items_) {
        item->thumbnail = cached.value(item->key);
        // A window that cannot be previewed does not hold up the first frame; only a missing
        // picture that can still be made does.
        if (item->thumbnail.isNull() && catalog_.canPreviewItem(*item))
            complete = false;
    }
    const bool permitted = catalog_.previewPermissionGranted();
    if (!permitted)
        message_ = kPermissionMessage;
    // A cold preview never shows its cards filling in one by one.
    if (!permitted || complete)
        show();
    // Requested even after show, so cached pictures are renewed. If nothing was shown yet,
    // thumbnailsArrived brings up the panel.
    catalog_.prepareThumbnailsForItems(items_, size,
                                       [this, alive = std::weak_ptr(alive_), g](const auto &pictures) {
                                           if (!alive.expired())
                                               thumbnailsArrived(g, pictures);
                                       });
}

// Finds a window only when the target application was itself in front, since the items belong to
// the target. Otherwise original_ stays null and closeRestoring falls back to activating
// originApp_.
void LYDockPreview::findOriginal() {
    original_.reset();
    for (const LYWindowItemRef &item : items_)
        if (originApp_ && item->pid == originApp_->pid && item->onScreen) {
            original_ = item;
            return;
        }
}

QSizeF LYDockPreview::thumbnailPixels(const LYDockTarget &target, qsizetype count) const {
    return DPThumbnailPixels(target, LYPlatform().displays().screens(), count,
                             config().value("height").toDouble());
}

void LYDockPreview::thumbnailsArrived(quint64 g, const LYWindowCatalog::Thumbnails &pictures) {
    if (g != generation_ || !interactionActive())
        return;
    if (!LYDSessionReady()) {
        cancel();
        return;
    }
    // An item without a new picture keeps the one it has.
    for (const LYWindowItemRef &item : items_)
        if (auto it = pictures.find(item->key); it != pictures.end())
            item->thumbnail = *it;
    opening_ = false;
    visible_ = true;
    // If the panel already shows this application unfrozen, redrawing the cards is enough. A
    // frozen panel still holds the previous application's cards and needs a full render.
    if (presenter_.panelVisible() && !presenter_.frozen() && presentedBundleID_ == target_->bundleID &&
        presentedPID_ == target_->pid)
        presenter_.redrawCards();
    else
        render();
}

void LYDockPreview::mediaChanged() {
    if (!interactionActive() || !target_ || media_.snapshot().value(LYMediaBundleIDKey) != target_->bundleID)
        return;
    // A change that comes while a button is held is not lost: drawnMedia_ keeps the old content,
    // so a later publication still differs and draws it. Before the first frame, available media
    // shows the preview as soon as the scan is done, even without windows.
    if (visible_ && !LYDButtonsDown()) {
        // The backend publishes every second, changed or not: only a change
        // reaches the screen, and redrawing the card rescans no window, so the
        // windows' refresh keeps its own pace.
        if (mediaContent() != drawnMedia_)
            drawPanel();
    } else if (opening_ && scanFinished_ && media_.snapshot().value(LYMediaAvailableKey).toBool())
        show();
}

void LYDockPreview::show() {
    opening_ = false;
    visible_ = true;
    render();
}

// Only a drawing that took place moves lastRefresh_; mediaChanged calls drawPanel directly to
// leave it alone.
void LYDockPreview::render() {
    if (drawPanel())
        lastRefresh_ = LYUptime();
}

// Empty when there is no media card to draw. An empty result differs from a drawn snapshot, so the
// card also goes away when its media ends.
std::optional<MediaSnapshot> LYDockPreview::mediaContent() const {
    const MediaSnapshot snapshot = media_.snapshot();
    if (!target_ || !mediaPreviewEnabled() || !snapshot.value(LYMediaAvailableKey).toBool() ||
        snapshot.value(LYMediaBundleIDKey) != target_->bundleID)
        return std::nullopt;
    return snapshot;
}

bool LYDockPreview::drawPanel() {
    if (!visible_ || !target_)
        return false;
    DPPresenter::Content content{*target_, items_.size(), config(), mediaContent(), {}};
    if (content.media) {
        content.onMediaCommand = [this, alive = std::weak_ptr(alive_)](const QString &command, double value) {
            if (alive.expired())
                return;
            // A refused or failed command leaves the card as it is; the run log says why.
            media_.performCommand(command, value, [this, alive](const std::optional<LYError> &error) {
                if (error && !alive.expired())
                    log(error->description);
            });
        };
    }
    // The list may have shrunk: selection 5 among 3 items becomes 2. The empty case is apart
    // because clamp is undefined with an upper bound of -1.
    selected_ = items_.isEmpty() ? 0 : std::clamp<qint64>(selected_, 0, items_.size() - 1);
    columns_ = presenter_.render(content);
    drawnMedia_ = content.media;
    // Swipes reach the preview while it is shown.
    if (gestures_)
        gestures_->start();
    // Records whose cards the panel now shows, which thumbnailsArrived compares with the target.
    presentedBundleID_ = target_->bundleID;
    presentedPID_ = target_->pid;
    if (!recordedPresentation_ && presenter_.panelVisible()) {
        // One line for each opening. A request at 100.000, a scan done at 100.120 and a frame at
        // 100.200 log 200, 120 and 80 ms.
        recordedPresentation_ = true;
        const double now = LYUptime();
        log(QStringLiteral("%1 预览首帧 %2毫秒（窗口读取 %3毫秒，图像与显示 %4毫秒）")
                .arg(QYIsolatedName(target_->appName), milliseconds(now - requestStartedAt_),
                     milliseconds(std::max(scanFinishedAt_ - requestStartedAt_, 0.0)),
                     milliseconds(std::max(now - scanFinishedAt_, 0.0))));
    }
    return true;
}

// ---- closing

void LYDockPreview::closeRestoring(bool restore, bool suppress) {
    // Read before the flags below fall, so that a close while idle does not report the panel
    // hidden again.
    const bool wasInteracting = interactionActive();
    const LYWindowItemRef original = std::exchange(original_, nullptr);
    const std::optional<LYRunningApplication> originApp = originApp_;
    const bool liveChanged = std::exchange(liveChanged_, false);
    // target_ itself is left set; visible_ and opening_ tell whether it is in use.
    if (suppress && target_ && !target_->bundleID.isEmpty())
        suppressedBundle_ = target_->bundleID;
    // Outdates the scan, picture and media-wait callbacks still on their way.
    ++generation_;
    ++pointerGeneration_;
    clickRequest_.reset();
    refreshInFlight_ = false;
    emptyRefreshes_ = 0;
    visible_ = opening_ = committing_ = insidePanel_ = false;
    // candidateSince_ can stay, because a new candidate overwrites it.
    candidateID_.clear();
    outsideSince_ = 0;
    updateHealthTimer();
    if (!transferring_) {
        presenter_.orderOut();
        presentedBundleID_.clear();
        presentedPID_ = 0;
    }
    // Cancelled before the activation at the end is requested, so that this call cannot cancel it.
    catalog_.cancelPendingActions();
    catalog_.cancel();
    // Items are shared, as original shows here, so emptying the list alone might not release their
    // pictures.
    for (const LYWindowItemRef &item : items_)
        item->thumbnail = QImage();
    items_.clear();
    lastPreviewKey_.clear();
    media_.stop();
    if (gestures_)
        gestures_->stop();
    if (onPreviewFocus)
        onPreviewFocus(0, 0);
    if (wasInteracting && !transferring_ && onVisibilityChanged)
        onVisibilityChanged(false);
    // The focus comes back only if the caller asked for it and live preview had moved it. The
    // original window is preferred, then its application.
    if (!restore || !liveChanged || !LYDSessionReady())
        return;
    // Live preview moved the focus: the window in front before it comes back.
    if (original)
        catalog_.activateItem(original,
                              [this, alive = std::weak_ptr(alive_)](const std::optional<LYError> &error) {
                                  // An activation overtaken by a newer one is expected and is not
                                  // logged.
                                  if (!alive.expired() && error && error->code != LYWindowErrorSuperseded)
                                      log(error->description);
                              });
    else if (originApp)
        LYPlatform().workspace().activate(originApp->pid, LYActivateIgnoringOtherApps);
}
