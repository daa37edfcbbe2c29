#include "catalog/LYWindowCatalog.h"

#include "catalog/LYWindowError.h"
#include "catalog/LYWindowRows.h"
#include "catalog/LYWindowScan.h"
#include "platform/Accessibility.h"
#include "platform/MemoryPressure.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"
#include "platform/Session.h"
#include "platform/Workspace.h"

namespace {

const QString LYCatalogQueueLabel = QStringLiteral("local.lanye.window-catalog.ax");
const QString LYNoAccessibilityText = QStringLiteral("需要辅助功能权限才能读取并选择具体窗口。");
const QString LYSupersededText = QStringLiteral("窗口操作已被新的选择或取消请求替代。");
const QString LYSessionUnusableText =
    QStringLiteral("会话已锁定、处于安全输入或窗口权限不可用，已停止窗口操作。");

} // namespace

bool LYActionSessionReady(const std::optional<QVariantMap> &session) {
    return LYSessionUsable(session, LYPlatform().session().effectiveUserID());
}

LYWindowCatalog::LYWindowCatalog() : axQueue_(std::make_unique<LYSerialQueue>(LYCatalogQueueLabel)) {
    spaceObserver_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [this](const LYNotification &) { spaceChanged(); });
    memoryObserver_ = LYNotificationCenter::defaultCenter().addObserver(
        LYMemoryPressureNotification, nullptr, [this](const LYNotification &notice) {
            const int level = notice.userInfo.value(LYMemoryPressureLevelKey).toInt();
            if (level == int(LYMemoryPressureLevel::Warning) || level == int(LYMemoryPressureLevel::Critical))
                purgeThumbnailCache();
        });
}

LYWindowCatalog::~LYWindowCatalog() {
    LYPlatform().workspace().notificationCenter().removeObserver(spaceObserver_);
    LYNotificationCenter::defaultCenter().removeObserver(memoryObserver_);
}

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
    const quint64 generation = ++state_->generation;
    const quint64 spaceEpoch = state_->spaceEpoch.load();
    if (!actionAccessGranted()) {
        completion({}, LYWindowError(LYWindowErrorNoAccessibility, LYNoAccessibilityText));
        return;
    }
    auto scan = std::make_shared<LYWindowScan>(allSpaces, application, rows ? *rows : LYWindowServerRows(),
                                               generation, spaceEpoch);
    axQueue_->async([state = state_, scan, generation, spaceEpoch, completion = std::move(completion)] {
        std::optional<LYWindowScanResult> result = scan->run(*state);
        if (!result)
            return;
        LYMainAsync(
            [weak = std::weak_ptr(state), generation, spaceEpoch, result = std::move(*result), completion] {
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
}

void LYWindowCatalog::purgeThumbnailCache() {
    if (repostedToMain([](LYWindowCatalog &self) { self.purgeThumbnailCache(); }))
        return;
    cancel();
}

void LYWindowCatalog::cancelPendingActions() {
    if (repostedToMain([](LYWindowCatalog &self) { self.cancelPendingActions(); }))
        return;
    ++state_->actionGeneration;
}

void LYWindowCatalog::setUsesSharpThumbnails(bool sharp) {
    if (sharp == usesSharpThumbnails_)
        return;
    usesSharpThumbnails_ = sharp;
    purgeThumbnailCache();
}

// Stable identities stay; only the memory of which windows belong to the
// current Space goes, on the queue that owns it.
void LYWindowCatalog::spaceChanged() {
    ++state_->spaceEpoch;
    purgeThumbnailCache();
    axQueue_->async([state = state_] { state->knownCurrentSpaceKeys.clear(); });
}

std::optional<QVariantMap> LYWindowCatalog::actionSessionSnapshot() const {
    return LYPlatform().session().currentDictionary();
}

bool LYWindowCatalog::actionAccessGranted() const {
    return LYPlatform().accessibility().isProcessTrusted();
}

bool LYWindowCatalog::actionSecureInput() const {
    return LYPlatform().session().secureEventInputEnabled();
}

bool LYWindowCatalog::runtimeContextAllowsWork() const {
    return LYActionSessionReady(actionSessionSnapshot()) &&
           (!actionSecureInput() || registeredPreviewSession_) && actionAccessGranted();
}

quint64 LYWindowCatalog::beginAction(bool fromRegisteredShortcut) {
    const quint64 generation = ++state_->actionGeneration;
    if (fromRegisteredShortcut)
        state_->registeredActionGeneration = generation;
    return generation;
}

std::optional<LYError> LYWindowCatalog::actionErrorForGeneration(quint64 generation) const {
    if (generation != state_->actionGeneration.load())
        return LYWindowError(LYWindowErrorSuperseded, LYSupersededText);
    if (!LYActionSessionReady(actionSessionSnapshot()) || !actionAccessGranted())
        return LYWindowError(LYWindowErrorSessionUnusable, LYSessionUnusableText);
    if (actionSecureInput() && generation != state_->registeredActionGeneration.load())
        return LYWindowError(LYWindowErrorSessionUnusable, LYSessionUnusableText);
    return std::nullopt;
}
