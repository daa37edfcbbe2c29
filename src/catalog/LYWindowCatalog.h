#pragma once

#include "base/Dispatch.h"
#include "base/LYError.h"
#include "base/LYNotificationCenter.h"
#include "catalog/LYCatalogState.h"
#include "catalog/LYThumbnailPipeline.h"
#include "catalog/LYWindowItem.h"

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Whether the login session can be used for window work: the dictionary can
// be read, the session owns the console, the screen is not locked, the login
// is done where the dictionary says so, and its user (where named) is this
// process's effective user.
bool LYActionSessionReady(const std::optional<QVariantMap> &session);

// Whether a catalog with this state may capture and deliver window pictures
// now: the session is ready, Accessibility is trusted, and secure event input
// is off unless the owner's interaction came from a registered hot key. Any thread.
bool LYCatalogWorkAllowed(const LYCatalogState &state);

// The action guard of a catalog with this state for one activation or
// action: error 30 when a newer one or cancelPendingActions came first; 31
// when the session is unusable, trust is gone, or secure input is on and this
// is not the newest registered activation. Any thread.
std::optional<LYError> LYActionGuardError(const LYCatalogState &state, quint64 generation);

// The action names performAction accepts.
inline const QStringList LYWindowActions{"focus",      "close",   "minimize", "maximize",
                                         "fullscreen", "hideApp", "quitApp"};

// The service through which every window feature lists windows, gets their
// pictures and acts on them. Each owner makes its own; instances share
// nothing, so cancelling one never disturbs another. It keeps no files:
// window pictures live in its memory only.
//
// Main thread, except where said: scanAllSpaces, cancel, purgeThumbnailCache,
// cancelPendingActions, loadThumbnailForItem, activateItem and performAction
// called elsewhere re-post themselves to the main queue. The slow
// Accessibility side runs on the catalog's own serial queue
// "local.lanye.window-catalog.ax", which also owns the remembered window
// identities; completions come on the main thread. A result is dropped, not
// delivered, when its counter moved meanwhile: scans and pictures by the
// generation (and scans by the Space epoch); activations and actions end with
// error 30 instead, so their completions always run exactly once.
//
// The catalog purges itself on every active-Space change (it also forgets
// which windows were seen in the current Space, keeping their identities)
// and on memory pressure.
class LYWindowCatalog {
  public:
    // The records front to back, and an error or nothing; with code 2 or 3
    // the list is still a valid result.
    using ScanCompletion =
        std::function<void(const LYWindowItems &items, const std::optional<LYError> &error)>;
    // A null image: no picture.
    using ThumbnailCompletion = std::function<void(const QImage &image)>;
    // WindowItemKey → picture.
    using Thumbnails = QHash<QString, QImage>;
    using ThumbnailProgress = std::function<void(const LYWindowItemRef &item, const QImage &image)>;
    using ThumbnailsCompletion = std::function<void(const Thumbnails &pictures)>;
    using ActionCompletion = std::function<void(const std::optional<LYError> &error)>;

    LYWindowCatalog();
    ~LYWindowCatalog();
    LYWindowCatalog(const LYWindowCatalog &) = delete;
    LYWindowCatalog &operator=(const LYWindowCatalog &) = delete;

    // Lists the windows of every Space or of the current one, of every
    // application or (bundle identifier) of one, with the window server's rows
    // read by the catalog or given by the caller. The completion runs at most
    // once, on the main thread; never when the scan is superseded (a newer
    // scan, cancel, a purge, a Space change). Without Accessibility trust it
    // runs at once with an empty list and error 1.
    void scanAllSpaces(bool allSpaces, const QString &application, ScanCompletion completion);
    void scanAllSpaces(bool allSpaces, const QString &application, const std::optional<QVariantList> &rows,
                       ScanCompletion completion);

    // A record that has a matched window and may be captured.
    bool canPreviewItem(const LYWindowItem &item) const;
    // Whether screen recording is permitted; never shows the system's prompt.
    bool previewPermissionGranted() const;

    // Supersedes scans and thumbnail work (waiting and running captures end
    // without their completions; the cache stays); activations and actions go on.
    void cancel();
    // cancel, and forgets every thumbnail.
    void purgeThumbnailCache();

    // ---- Thumbnails (main thread)
    // The cached pictures younger than 60 s of the items that can be
    // previewed, for this requested box. Empty, after a purge, while the
    // work guard is closed or screen recording is not permitted.
    Thumbnails cachedThumbnailsForItems(const LYWindowItems &items, const QSizeF &size);
    // One picture for the box: a cached one younger than 1.0 s, else a
    // capture. The completion runs once on main (at once with nothing when
    // the work is not allowed, the item cannot be previewed or 80 captures
    // wait), or never when the request goes stale.
    void loadThumbnailForItem(const LYWindowItemRef &item, const QSizeF &size,
                              ThumbnailCompletion completion);
    double thumbnailCaptureTimeout() const { return 3.0; }
    // A page of pictures: see LYThumbnailBatch. Main thread only ("thumbnail
    // batch on main thread"); with a progress function the batch is progressive.
    void prepareThumbnailsForItems(const LYWindowItems &items, const QSizeF &size, ThumbnailProgress progress,
                                   ThumbnailsCompletion completion);
    void prepareThumbnailsForItems(const LYWindowItems &items, const QSizeF &size,
                                   ThumbnailsCompletion completion);
    double thumbnailPreparationTimeout() const { return 1.25; }
    double progressiveThumbnailTimeout() const { return 4.0; }
    // One capture for the catalog generation given, retried once after
    // 150 ms (with a fresh directory) when it brings nothing and retry is
    // allowed. Nothing at all happens, and the completion never runs, once
    // that generation is stale or the work is not allowed.
    void loadRecoverableThumbnailForItem(const LYWindowItemRef &item, const QSizeF &size, quint64 generation,
                                         bool retry, ThumbnailCompletion completion);
    quint64 generation() const { return state_->generation.load(); }

    // ---- Activation and window actions (main thread)
    // Whether the record still names a live window of the same process (own
    // windows: still shown or minimized and switchable): nothing, or error 10, 11 or 12.
    std::optional<LYError> validateItem(const LYWindowItem &item) const;
    // The only places where activating one of the program's own windows
    // touches the program itself.
    bool localApplicationHidden() const;
    void unhideLocalApplication();   // without activating it
    void activateLocalApplication(); // ignoring other applications
    // Brings the window forward with keyboard focus and reports success only
    // once the system confirms it. The completion runs exactly once on main:
    // within the call when refused at once, else later.
    void activateItem(const LYWindowItemRef &item, ActionCompletion completion);
    // The same for an activation a registered hot key started: it alone gets
    // through while secure event input is on. Main thread only ("Registered
    // commands are on main").
    void activateItemFromRegisteredShortcut(const LYWindowItemRef &item, ActionCompletion completion);
    // One of LYWindowActions on the window ("focus" activates); error 20 for any other name.
    void performAction(const QString &action, const LYWindowItemRef &item, ActionCompletion completion);
    // Supersedes every running activation or action: each fails at its next step with error 30.
    void cancelPendingActions();

    bool usesSharpThumbnails() const { return usesSharpThumbnails_; }
    void setUsesSharpThumbnails(bool sharp); // a change purges the thumbnails
    bool capturesAtThumbnailSize() const { return capturesAtThumbnailSize_; }
    void setCapturesAtThumbnailSize(bool atThumbnailSize) { capturesAtThumbnailSize_ = atThumbnailSize; }
    // The owner's interaction was opened by a registered hot key: thumbnails
    // may be captured while secure event input is on.
    bool registeredPreviewSession() const { return state_->registeredPreviewSession.load(); }
    void setRegisteredPreviewSession(bool registered) { state_->registeredPreviewSession = registered; }

    // Whether Accessibility is granted; polled afresh on every call, on any
    // thread.
    bool actionAccessGranted() const;

    // Whether thumbnails may be captured and delivered now.
    bool runtimeContextAllowsWork() const;
    // An activation or window action starts: the new action generation,
    // remembered as registered when it comes from a registered hot key.
    quint64 beginAction(bool fromRegisteredShortcut);
    // Asked before every step of an action that has an effect, and before
    // reporting success: error 30 when a newer action or cancelPendingActions
    // came first; 31 when the session is unusable, trust is gone, or secure
    // input is on and this is not the newest registered activation.
    std::optional<LYError> actionErrorForGeneration(quint64 generation) const;

  private:
    friend class LYThumbnailBatch;

    // For batches: whether the item's picture for the box is younger than 1.0 s.
    bool freshlyCached(const LYWindowItem &item, const QSizeF &size) {
        return thumbnails_.freshlyCached(item, size);
    }
    void requestCaptureContent(LYThumbnailPipeline::ContentHandler handler);
    void setCaptureContent(const LYShareableWindows &windows, quint64 generation);
    void spaceChanged();
    // The guard, then the record's validity, before an activation or action
    // starts: on a refusal the completion gets its error now and this is true.
    bool refusedAtStart(quint64 generation, const LYWindowItem &item,
                        const ActionCompletion &completion) const;
    // Off the main thread: runs fn there on a later turn (while this catalog
    // lives) and answers true, so the caller returns. On main: false.
    bool repostedToMain(std::function<void(LYWindowCatalog &)> fn);

    std::shared_ptr<LYCatalogState> state_ = std::make_shared<LYCatalogState>();
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences re-posted calls
    bool usesSharpThumbnails_ = false;
    bool capturesAtThumbnailSize_ = false;
    bool nextRegisteredAction_ = false; // the activation starting now came from a registered hot key
    LYThumbnailPipeline thumbnails_{*this, state_};
    LYNotificationCenter::Token spaceObserver_ = 0;
    LYNotificationCenter::Token memoryObserver_ = 0;
    // Last: destroyed first, so no work of this catalog runs once the rest is
    // gone. Shared with the activations and actions, which hold it weakly.
    std::shared_ptr<LYSerialQueue> axQueue_;
};
