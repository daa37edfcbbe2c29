/*
 * Lists windows, hands out their pictures and starts activations and window actions, with the main
 * thread in charge and the slow Accessibility work on a serial queue. Calls from other threads are
 * mostly re-posted to main first. Validity rests on counters in the shared state: work remembers
 * the value it started with and is dropped or refused once the counter has moved. Scans and
 * pictures follow generation, scans also spaceEpoch, and activations and actions follow
 * actionGeneration, so cancelling pictures does not stop an activation.
 */
#include "catalog/LYWindowCatalog.h"

#include "base/LYAssertMain.h"
#include "catalog/LYThumbnailBatch.h"
#include "catalog/LYWindowAction.h"
#include "catalog/LYWindowActivation.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowRows.h"
#include "catalog/LYWindowScan.h"
#include "catalog/LYWindowValidation.h"
#include "platform/Accessibility.h"
#include "platform/MemoryPressure.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "platform/Session.h"
#include "platform/Workspace.h"

namespace {

const QString LYCatalogQueueLabel = QStringLiteral("local.lanye.window-catalog.ax");
constexpr double RetryDelay = 0.150; // before the one retry of a failed capture
const QString LYNoAccessibilityText = QStringLiteral("需要辅助功能权限才能读取并选择具体窗口。");

} // namespace

bool LYActionSessionReady(const std::optional<QVariantMap> &session) {
    return LYSessionUsable(session, LYPlatform().session().effectiveUserID());
}

bool LYCatalogWorkAllowed(const LYCatalogState &state) {
    return LYActionSessionReady(LYPlatform().session().currentDictionary()) &&
           (!LYPlatform().session().secureEventInputEnabled() || state.registeredPreviewSession.load()) &&
           LYPlatform().accessibility().isProcessTrusted();
}

std::optional<LYError> LYActionGuardError(const LYCatalogState &state, quint64 generation) {
    // Tested first, so a superseded run reports that even when the session has become unusable as
    // well.
    if (generation != state.actionGeneration.load())
        return LYWindowSupersededError();
    Session &session = LYPlatform().session();
    if (!LYActionSessionReady(session.currentDictionary()) ||
        !LYPlatform().accessibility().isProcessTrusted())
        return LYWindowSessionUnusableError();
    // Secure input lets through only the generation that beginAction stored as registered.
    if (session.secureEventInputEnabled() && generation != state.registeredActionGeneration.load())
        return LYWindowSessionUnusableError();
    return std::nullopt;
}

LYWindowCatalog::LYWindowCatalog() : axQueue_(std::make_shared<LYSerialQueue>(LYCatalogQueueLabel)) {
    spaceObserver_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [this](const LYNotification &) { spaceChanged(); });
    memoryObserver_ = LYNotificationCenter::defaultCenter().addObserver(
        LYMemoryPressureNotification, nullptr, [this](const LYNotification &notice) {
            // Levels other than warning and critical leave the cache as it is.
            const int level = notice.userInfo.value(LYMemoryPressureLevelKey).toInt();
            if (level == int(LYMemoryPressureLevel::Warning) || level == int(LYMemoryPressureLevel::Critical))
                purgeThumbnailCache();
        });
}

// Activations and actions still running end with error 30 at their next step.
LYWindowCatalog::~LYWindowCatalog() {
    ++state_->actionGeneration;
    // Both observers hold a bare this, so they have to be removed before the catalog is gone.
    LYPlatform().workspace().notificationCenter().removeObserver(spaceObserver_);
    LYNotificationCenter::defaultCenter().removeObserver(memoryObserver_);
}

// A caller must return at once on true, because fn repeats the whole call on main, where this
// function then answers false. The weak pointer is tested before self is used, so a call whose
// catalog has been destroyed meanwhile is dropped. Callers capture their arguments by value, as fn
// outlives the call.
bool LYWindowCatalog::repostedToMain(std::function<void(LYWindowCatalog &)> fn) {
    if (LYIsMainThread())
        return false;
    LYMainAsync([alive = std::weak_ptr<int>(alive_), self = this, fn = std::move(fn)] {
        if (alive.lock())
            fn(*self);
    });
    return true;
}

void LYWindowCatalog::scanAllSpaces(bool allSpaces, const QString &application, ScanCompletion completion) {
    scanAllSpaces(allSpaces, application, std::nullopt, std::move(completion));
}

void LYWindowCatalog::scanAllSpaces(bool allSpaces, const QString &application,
                                    const std::optional<QVariantList> &rows, ScanCompletion completion) {
    if (repostedToMain(
            [=](LYWindowCatalog &self) { self.scanAllSpaces(allSpaces, application, rows, completion); }))
        return;
    // Moves before the permission check, so even a refused scan supersedes the one before it,
    // along with picture requests made for the older generation.
    const quint64 generation = ++state_->generation;
    const quint64 spaceEpoch = state_->spaceEpoch.load();
    if (!actionAccessGranted()) {
        completion({}, LYWindowError(LYWindowErrorNoAccessibility, LYNoAccessibilityText));
        return;
    }
    // The window server's rows are read here on main, before the queue takes over. Only a missing
    // list causes that read; an empty list from the caller is used as it is.
    auto scan = std::make_shared<LYWindowScan>(allSpaces, application, rows ? *rows : LYWindowServerRows(),
                                               generation, spaceEpoch);
    // The block holds the state and not the catalog, so it can run without touching a destroyed
    // object. A scan that returns no result ends here without its completion.
    axQueue_->async([state = state_, scan, generation, spaceEpoch, completion = std::move(completion)] {
        std::optional<LYWindowScanResult> result = scan->run(*state);
        if (!result)
            return;
        LYMainAsync(
            [weak = std::weak_ptr(state), generation, spaceEpoch, result = std::move(*result), completion] {
                // The counters are compared again on main, since a cancel or Space change may have
                // come between the end of the scan and this turn.
                const std::shared_ptr<LYCatalogState> current = weak.lock();
                if (current && !current->superseded(generation, spaceEpoch))
                    completion(result.items, result.error);
            });
    });
}

bool LYWindowCatalog::canPreviewItem(const LYWindowItem &item) const {
    return item.windowID != 0 && item.captureAllowed;
}

bool LYWindowCatalog::previewPermissionGranted() const {
    return LYPlatform().screenCapture().preflightAccess();
}

void LYWindowCatalog::cancel() {
    if (repostedToMain([](LYWindowCatalog &self) { self.cancel(); }))
        return;
    ++state_->generation;
    thumbnails_.cancel();
}

void LYWindowCatalog::purgeThumbnailCache() {
    if (repostedToMain([](LYWindowCatalog &self) { self.purgeThumbnailCache(); }))
        return;
    // Cancelling comes first, so captures of the old generation are already superseded when the
    // cache is emptied.
    cancel();
    thumbnails_.cache().removeAllObjects();
}

void LYWindowCatalog::cancelPendingActions() {
    if (repostedToMain([](LYWindowCatalog &self) { self.cancelPendingActions(); }))
        return;
    ++state_->actionGeneration;
}

void LYWindowCatalog::setUsesSharpThumbnails(bool sharp) {
    // Setting the same value again must not cost the cache. A real change has to empty it, or
    // pictures made under the other setting would still be served.
    if (sharp == usesSharpThumbnails_)
        return;
    usesSharpThumbnails_ = sharp;
    purgeThumbnailCache();
}

// Stable identities stay; only the memory of which windows belong to the
// current Space goes, on the queue that owns it.
void LYWindowCatalog::spaceChanged() {
    // The epoch moves at once on whatever thread the notice arrives, while the purge may have to
    // wait for its turn on main. Scans begun under the old epoch are therefore stale from here on.
    ++state_->spaceEpoch;
    purgeThumbnailCache();
    axQueue_->async([state = state_] { state->knownCurrentSpaceKeys.clear(); });
}

bool LYWindowCatalog::actionAccessGranted() const {
    return LYPlatform().accessibility().isProcessTrusted();
}

bool LYWindowCatalog::runtimeContextAllowsWork() const {
    return LYCatalogWorkAllowed(*state_);
}

// Starting an action makes all earlier ones stale. For example, a registered activation with
// generation 7 stores 7 and passes under secure input; a plain action after it gets 8 and stores
// 0, so 7 is superseded and 8 is refused while secure input is on.
quint64 LYWindowCatalog::beginAction(bool fromRegisteredShortcut) {
    const quint64 generation = ++state_->actionGeneration;
    state_->registeredActionGeneration = fromRegisteredShortcut ? generation : 0;
    return generation;
}

std::optional<LYError> LYWindowCatalog::actionErrorForGeneration(quint64 generation) const {
    return LYActionGuardError(*state_, generation);
}

// ---- Thumbnails

LYWindowCatalog::Thumbnails LYWindowCatalog::cachedThumbnailsForItems(const LYWindowItems &items,
                                                                      const QSizeF &size) {
    return thumbnails_.cachedThumbnails(items, size);
}

void LYWindowCatalog::loadThumbnailForItem(const LYWindowItemRef &item, const QSizeF &size,
                                           ThumbnailCompletion completion) {
    if (repostedToMain([=](LYWindowCatalog &self) { self.loadThumbnailForItem(item, size, completion); }))
        return;
    thumbnails_.load(item, size, std::move(completion));
}

void LYWindowCatalog::prepareThumbnailsForItems(const LYWindowItems &items, const QSizeF &size,
                                                ThumbnailProgress progress, ThumbnailsCompletion completion) {
    LYThumbnailBatch::start(*this, alive_, items, size, std::move(progress), std::move(completion));
}

void LYWindowCatalog::prepareThumbnailsForItems(const LYWindowItems &items, const QSizeF &size,
                                                ThumbnailsCompletion completion) {
    prepareThumbnailsForItems(items, size, nullptr, std::move(completion));
}

// Conditions are tested before the capture, when its picture arrives and again at the start of the
// retry. With retry true, an empty first picture leads to a 150 ms wait and a second call with
// retry false, whose picture is delivered even when it is null. The retry keeps the caller's
// generation, so a cancel during the wait ends it silently.
void LYWindowCatalog::loadRecoverableThumbnailForItem(const LYWindowItemRef &item, const QSizeF &size,
                                                      quint64 generation, bool retry,
                                                      ThumbnailCompletion completion) {
    const auto usable = [this, generation] {
        return generation == state_->generation.load() && runtimeContextAllowsWork() &&
               previewPermissionGranted();
    };
    if (!usable())
        return;
    loadThumbnailForItem(item, size, [=, this, alive = std::weak_ptr<int>(alive_)](const QImage &image) {
        // The order matters: usable reads members through this, so the catalog must be known to be
        // alive first.
        if (!alive.lock() || !usable())
            return;
        if (!image.isNull() || !retry) {
            completion(image);
            return;
        }
        // A fresh directory for the one retry.
        thumbnails_.forgetCaptureContent();
        LYMainAfter(RetryDelay, [=, this] {
            if (alive.lock())
                loadRecoverableThumbnailForItem(item, size, generation, false, completion);
        });
    });
}

void LYWindowCatalog::requestCaptureContent(LYThumbnailPipeline::ContentHandler handler) {
    thumbnails_.requestCaptureContent(std::move(handler));
}

void LYWindowCatalog::setCaptureContent(const LYShareableWindows &windows, quint64 generation) {
    thumbnails_.setCaptureContent(windows, generation);
}

// ---- Activation and window actions

std::optional<LYError> LYWindowCatalog::validateItem(const LYWindowItem &item) const {
    return LYValidateWindowItem(item);
}

bool LYWindowCatalog::localApplicationHidden() const {
    return LYLocalApplicationHidden();
}

void LYWindowCatalog::unhideLocalApplication() {
    LYUnhideLocalApplication();
}

void LYWindowCatalog::activateLocalApplication() {
    LYActivateLocalApplication();
}

// On true the completion has already run, so the caller must return without starting a run, or it
// would be called twice.
bool LYWindowCatalog::refusedAtStart(quint64 generation, const LYWindowItem &item,
                                     const ActionCompletion &completion) const {
    std::optional<LYError> error = actionErrorForGeneration(generation);
    if (!error)
        error = validateItem(item);
    if (error)
        completion(error);
    return error.has_value();
}

void LYWindowCatalog::activateItem(const LYWindowItemRef &item, ActionCompletion completion) {
    if (repostedToMain([=](LYWindowCatalog &self) { self.activateItem(item, completion); }))
        return;
    // The new generation is taken before the checks, so an activation that is then refused still
    // ends the one running before it.
    const quint64 generation = beginAction(nextRegisteredAction_);
    if (refusedAtStart(generation, *item, completion))
        return;
    // Nothing here keeps the run; it stays alive through the shared pointers its own pending steps
    // capture.
    std::make_shared<LYWindowActivation>(state_, axQueue_, item, generation, std::move(completion))->start();
}

void LYWindowCatalog::activateItemFromRegisteredShortcut(const LYWindowItemRef &item,
                                                         ActionCompletion completion) {
    LYAssertMain("Registered commands are on main");
    // activateItem reads this flag within the call, which works only on main: elsewhere it would
    // re-post itself and find the flag already reset.
    nextRegisteredAction_ = true;
    activateItem(item, std::move(completion));
    nextRegisteredAction_ = false;
}

void LYWindowCatalog::performAction(const QString &action, const LYWindowItemRef &item,
                                    ActionCompletion completion) {
    if (repostedToMain([=](LYWindowCatalog &self) { self.performAction(action, item, completion); }))
        return;
    // Handled before beginAction because activateItem takes its own generation. Focus requested
    // this way is normally not registered, so secure input refuses it too.
    if (action == QLatin1String("focus")) {
        activateItem(item, std::move(completion));
        return;
    }
    // Never marked as registered: under secure input every action is refused.
    const quint64 generation = beginAction(false);
    // The generation has already moved by now, so an unknown name still supersedes a running
    // activation or action.
    if (!LYWindowActions.contains(action)) {
        completion(LYWindowError(LYWindowErrorUnsupportedAction, QStringLiteral("不支持该窗口操作。")));
        return;
    }
    if (refusedAtStart(generation, *item, completion))
        return;
    std::make_shared<LYWindowAction>(state_, axQueue_, item, generation, std::move(completion), action)
        ->start();
}
