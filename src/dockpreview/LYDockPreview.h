#pragma once

#include "catalog/LYWindowCatalog.h"
#include "dockpreview/DPIconRequest.h"
#include "dockpreview/DPPresenter.h"
#include "dockpreview/DPWarmCache.h"
#include "dockpreview/LYDockMedia.h"
#include "dockpreview/LYDockObserver.h"
#include "dockpreview/LYDockPreviewStore.h"
#include "dockpreview/LYDockTarget.h"
#include "input/LYWindowGestures.h"
#include "platform/InputEvent.h"
#include "platform/Workspace.h"
#include "preview/LYPreviewOwner.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LYTimer;

// The Dock preview: while the pointer rests on an application's Dock icon it
// shows, in a non-activating panel beside the icon, that application's
// windows as cards (or, when it plays media, the media card).
//
// The Dock observer reports what is under the pointer; each report is one
// hover decision: wait for the "delay" on a new icon (counted from the first
// report on it), open, switch at once to another icon while a preview is up
// (keeping a frozen copy of the old cards until the new ones are ready), stay
// open while the pointer is on the icon, the panel or the bridge between
// them, and close once it has been outside for more than 0.2 s. An opening
// scans the application's windows on the preview's own catalog and shows
// the cards once every picture is in (or at once without screen recording).
//
// A shown preview is operated with the pointer (hover selects and, with
// "live", focuses; a click commits), keys while the pointer rests on the
// panel, and swipes; clicks and scrolls on Dock icons can be given actions,
// which run on the next main turn.
//
// Main thread only. `generation` rises with every opening and close; every
// asynchronous result carries the value it started under and is dropped when
// it changed. `pointerGeneration` rises with every close and voids Dock-icon
// requests made before it.
class LYDockPreview : public LYPreviewOwner {
  public:
    static constexpr double kHealthInterval = 0.25;
    static constexpr double kHealthTolerance = 0.05;
    static constexpr double kStallLimit = 5;
    static constexpr double kRefreshGap = 2;
    static constexpr double kOutsideGrace = 0.2;
    static constexpr double kRetainAge = 0.8;
    static constexpr double kMediaWait = 3.5;

    // On the settings file at dataURL (the data folder's "dock-preview.json" by default).
    static constexpr double kIconRequestAge = 0.18;
    static constexpr double kIconScrollGap = 0.12;

    // On the settings file at dataURL (the data folder's "dock-preview.json"
    // by default), with trackpad swipes from gestures when given.
    explicit LYDockPreview(const QString &dataURL = {}, std::unique_ptr<LYWindowGestures> gestures = nullptr);
    ~LYDockPreview() override;
    LYDockPreview(const LYDockPreview &) = delete;
    LYDockPreview &operator=(const LYDockPreview &) = delete;

    void start();
    void stop();
    // Closes any preview; the closed application stays closed until the
    // pointer leaves its icon.
    void cancel();
    void setSessionAvailable(bool available);

    bool isEnabled() const { return store_.isEnabled(); }
    // Saves "enabled"; once saved the observer starts or stops and
    // onEnabledChanged follows.
    void setEnabled(bool enabled);
    void toggleEnabled() { setEnabled(!isEnabled()); }
    bool interactionActive() const { return visible_ || opening_; }
    // The event tap must deliver pointer events: while interacting, or when
    // clicks or scrolls on Dock icons have actions.
    bool needsPointer() const;
    bool mediaPreviewEnabled() const;
    bool isVisible() const { return visible_; }
    bool opening() const override { return opening_; }

    // The hover decision on one report of the observer.
    void observerTarget(const std::optional<LYDockTarget> &target, const QPointF &pointer, bool down);
    void openTarget(const LYDockTarget &target);
    // Closes; with restore, the window that was in front before live preview
    // moved the focus comes back; with suppress, the application stays closed
    // until the pointer leaves its icon.
    void closeRestoring(bool restore, bool suppress);

    // From the shell's routing: a key event (10 down, 11 up) of the shared
    // tap, after the window switcher declined it; a key of the program's own
    // windows; a mouse event (1-4 buttons, 22 scroll, 25/26 other buttons).
    // True when consumed.
    bool handleGlobalEvent(const InputEvent &event, quint32 type);
    bool handleLocalKey(const InputEvent &event);
    bool handlePointerEvent(const InputEvent &event, quint32 type);
    void applyIconRequest(const DPIconRequest &request);

    // Upkeep: the cards of recent applications, rescans of a shown preview
    // (more than 2 s apart) and the 0.25 s health timer that runs while the
    // preview interacts and cancels it once the environment or the session is
    // lost or the main thread stalled for more than 5 s.
    void rememberItems(const LYWindowItems &items, const LYDockTarget &target);
    LYWindowItems warmItemsForTarget(const LYDockTarget &target);
    void refreshWindows();
    void updateHealthTimer();

    LYDockPreviewStore &store() { return store_; }
    LYDockObserver &observer() { return observer_; }
    LYWindowCatalog &catalog() { return catalog_; }
    LYDockMedia &media() { return media_; }
    DPPresenter &presenter() { return presenter_; }
    const std::optional<LYDockTarget> &target() const { return target_; }
    quint64 generation() const { return generation_; }
    quint64 pointerGeneration() const { return pointerGeneration_; }
    const QSet<qint64> &mousePairs() const { return mousePairs_; }
    const QSet<quint16> &keyPairs() const { return keyPairs_; }
    bool hasClickRequest() const { return clickRequest_.has_value(); }
    const DPWarmCache &warmCache() const { return warmApplications_; }
    bool refreshInFlight() const { return refreshInFlight_; }
    int emptyRefreshes() const { return emptyRefreshes_; }
    const std::shared_ptr<LYTimer> &healthTimer() const { return health_; }
    QString suppressedBundle() const { return suppressedBundle_; }
    QString candidateID() const { return candidateID_; }

    // Blocks set by the shell, called on main.
    std::function<bool()> canPresent; // unset: presenting is allowed
    std::function<void(bool shown)> onVisibilityChanged;
    std::function<void(quint32 windowNumber, qint32 processID)> onPreviewFocus;
    std::function<void(const QString &line)> onDiagnostic;
    std::function<void()> onChange;
    // After a saved change of "enabled", with the new value.
    std::function<void(bool enabled)> onEnabledChanged;

    // LYPreviewOwner: what the cards view shows and where its input goes.
    void setLastScroll(double uptime) override { lastScroll_ = uptime; }
    void select(qint64 index, bool preview) override;
    void execute(const QString &action) override;
    void commit() override;
    void mouseAction(const QString &input) override;
    void clickedWindow(qint64 index) override;
    void clickedControl(qint64 tag) override;
    const QJsonObject &config() const override { return store_.config(); }
    const LYWindowItems &items() const override { return items_; }
    qint64 columns() const override { return columns_; }
    qint64 selected() const override { return selected_; }
    QString message() const override { return message_; }
    double lastScroll() const override { return lastScroll_; }

  private:
    bool presentable() const { return !canPresent || canPresent(); }
    bool usable(const LYDockTarget &target) const;
    void clearCandidate();
    // Step 6 of the hover decision: the pointer over the panel or the bridge.
    struct PanelTest {
        bool inside = false, bridge = false, covered = false;
    };
    PanelTest panelTest(const QPointF &pointer) const;
    bool canRetainIconAtPoint(const QPointF &point) const;
    void scanFinished(quint64 generation, const LYDockTarget &target, const LYWindowItems &items,
                      const std::optional<LYError> &error);
    void thumbnailsArrived(quint64 generation, const LYWindowCatalog::Thumbnails &pictures);
    void mediaChanged();
    void swipe(int fingers, double dx, double dy);
    void scheduleIconRequest(const DPIconRequest &request);
    void runIconStep(const DPIconRequest &request, const LYWindowItems &items);
    // Removes the card of a window closed or minimized from the panel (the
    // card acted on, whichever is selected by then); closes without cards left.
    void dropCard(const QString &key);
    void healthTick();
    // The shown application's window that was in front at the opening.
    void findOriginal();
    void refreshScanned(quint64 generation, const QString &selectedKey, const LYWindowItems &items,
                        const std::optional<LYError> &error);
    void refreshPictured(quint64 generation, const QString &selectedKey, const LYWindowItems &items,
                         const QHash<QString, QImage> &old, const LYWindowCatalog::Thumbnails &pictures);
    QSizeF thumbnailPixels(const LYDockTarget &target, qsizetype count) const;
    void show();
    // Rebuilds the panel and counts as its latest refresh.
    void render();
    // Rebuilds the panel for the current cards or media; false while not shown.
    bool drawPanel();
    // What the media card shows now: the backend's snapshot while it is the
    // target's and available; none in window mode.
    std::optional<MediaSnapshot> mediaContent() const;
    void applySettings();
    void log(const QString &line) const;

    LYDockPreviewStore store_;
    LYDockObserver observer_;
    LYWindowCatalog catalog_;
    LYDockMedia media_;
    DPPresenter presenter_{*this};
    std::unique_ptr<LYWindowGestures> gestures_;

    bool started_ = false;
    bool sessionAvailable_ = true;
    bool visible_ = false;
    bool opening_ = false;
    bool insidePanel_ = false;
    bool scanFinished_ = false;
    bool transferring_ = false;
    bool recordedPresentation_ = false;
    bool observing_ = false;
    bool enabledInForce_ = false; // "enabled" of the last settings applied
    bool committing_ = false;
    bool healthMonitoringAllowed_ = false;
    bool refreshInFlight_ = false;
    int emptyRefreshes_ = 0;
    double lastHealth_ = 0;
    double lastRefresh_ = 0;
    std::shared_ptr<LYTimer> health_;
    DPWarmCache warmApplications_;
    bool liveChanged_ = false;
    quint64 generation_ = 0;
    quint64 pointerGeneration_ = 0;
    qint64 selected_ = 0;
    qint64 columns_ = 1;
    double lastScroll_ = 0;
    double candidateSince_ = 0;
    double outsideSince_ = 0;
    double requestStartedAt_ = 0;
    double scanFinishedAt_ = 0;
    QString message_;
    QString candidateID_;
    QString suppressedBundle_;
    std::optional<LYDockTarget> target_;
    LYWindowItems items_;
    QString lastPreviewKey_;
    LYWindowItemRef original_;
    std::optional<LYRunningApplication> originApp_;
    QSet<qint64> mousePairs_;
    QSet<quint16> keyPairs_;
    std::optional<DPIconRequest> clickRequest_;
    QString presentedBundleID_;
    qint32 presentedPID_ = 0;
    std::optional<MediaSnapshot> drawnMedia_; // what the last render showed of the media
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
