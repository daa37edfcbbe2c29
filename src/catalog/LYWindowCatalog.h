#pragma once

#include "base/Dispatch.h"
#include "base/LYError.h"
#include "base/LYNotificationCenter.h"
#include "catalog/LYCatalogState.h"
#include "catalog/LYWindowItem.h"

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

// The service through which every window feature lists windows (and, later,
// gets thumbnails and acts on windows). Each owner makes its own; instances
// share nothing, so cancelling one never disturbs another. It keeps no files.
//
// Main thread, except where said: scanAllSpaces, cancel, purgeThumbnailCache
// and cancelPendingActions called elsewhere re-post themselves to the main
// queue. The slow Accessibility side runs on the catalog's own serial queue
// "local.lanye.window-catalog.ax", which also owns the remembered window
// identities; completions come on the main thread. A result is dropped, not
// delivered, when its counter moved meanwhile: scans by the generation or the
// Space epoch, activations and actions by the action generation.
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

    // Supersedes scans (and thumbnail work); activations and actions go on.
    void cancel();
    // cancel, and forgets every thumbnail.
    void purgeThumbnailCache();
    // Supersedes every running activation or action: each fails at its next step with error 30.
    void cancelPendingActions();

    bool usesSharpThumbnails() const { return usesSharpThumbnails_; }
    void setUsesSharpThumbnails(bool sharp); // a change purges the thumbnails
    bool capturesAtThumbnailSize() const { return capturesAtThumbnailSize_; }
    void setCapturesAtThumbnailSize(bool atThumbnailSize) { capturesAtThumbnailSize_ = atThumbnailSize; }
    // The owner's interaction was opened by a registered hot key: thumbnails
    // may be captured while secure event input is on.
    bool registeredPreviewSession() const { return registeredPreviewSession_; }
    void setRegisteredPreviewSession(bool registered) { registeredPreviewSession_ = registered; }

    // The one place the catalog reads the session, trust and secure input;
    // polled afresh on every call, on any thread.
    std::optional<QVariantMap> actionSessionSnapshot() const;
    bool actionAccessGranted() const;
    bool actionSecureInput() const;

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
    void spaceChanged();
    // Off the main thread: runs fn there on a later turn (while this catalog
    // lives) and answers true, so the caller returns. On main: false.
    bool repostedToMain(std::function<void(LYWindowCatalog &)> fn);

    std::shared_ptr<LYCatalogState> state_ = std::make_shared<LYCatalogState>();
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences re-posted calls
    bool usesSharpThumbnails_ = false;
    bool capturesAtThumbnailSize_ = false;
    bool registeredPreviewSession_ = false;
    LYNotificationCenter::Token spaceObserver_ = 0;
    LYNotificationCenter::Token memoryObserver_ = 0;
    // Last: destroyed first, so no work of this catalog runs once the rest is gone.
    std::unique_ptr<LYSerialQueue> axQueue_;
};
