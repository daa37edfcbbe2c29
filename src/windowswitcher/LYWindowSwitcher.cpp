#include "windowswitcher/LYWindowSwitcher.h"

#include "base/Dispatch.h"
#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/WSConsoleReady.h"
#include "windowswitcher/WSExclusions.h"
#include "windowswitcher/WSKeys.h"
#include "windowswitcher/WSRecordKey.h"

#include <algorithm>
#include <cmath>

namespace {

const QString All = QStringLiteral("all");
const QString Current = QStringLiteral("current");
constexpr quint16 TabKey = 48;
constexpr double HealthTolerance = 0.1;
constexpr double ReleaseCheckInterval = 0.03;
constexpr double FirstReleaseCheck = 0.1;
constexpr double RestoreSettle = 0.15;

QString bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString milliseconds(double seconds) {
    return QString::number(seconds * 1000.0, 'f', 0);
}

qint32 ownProcess() {
    return LYPlatform().workspace().processIdentifier();
}

QString sideOf(qint32 pid) {
    return pid == ownProcess() ? QStringLiteral("岚页") : QStringLiteral("其他应用");
}

std::optional<LYOwnWindow> ownWindow(quint32 number) {
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number == number)
            return window;
    return std::nullopt;
}

// Both reads of an opening, joined once both have answered.
struct OpeningReads {
    bool historyDone = false;
    bool windowsDone = false;
    WindowUseRecords recent;
    std::optional<WindowUseRecord> current;
    LYWindowItems windows;
    std::optional<LYError> error;
};

} // namespace

LYWindowSwitcher::LYWindowSwitcher(const QString &dataURL, Parts parts)
    : store_(dataURL), parts_(std::move(parts)) {
    catalog_.setUsesSharpThumbnails(true);
    catalog_.setCapturesAtThumbnailSize(true);
    presenter_ =
        parts_.makePresenter ? parts_.makePresenter(*this) : std::make_unique<LYSwitcherPanel>(*this);
    history_.setShouldRecord(
        [this] { return !restoringPreview_ && (!shouldTrackWindowUse || shouldTrackWindowUse()); });
    page_ = std::make_unique<LYWindowSwitcherPage>(
        store_, LYWindowSwitcherPage::Session{
                    .cancel = [this] { cancel(); },
                    .showAll = [this] { showAll(); },
                    .previewPermissionGranted = [this] { return catalog_.previewPermissionGranted(); },
                    .recordPathChanged = [this](const QString &path) { setRecordPath(path); },
                    .shortcutConflict = [this](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
                        return shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt;
                    },
                });
    store_.onApply = [this] { applySettings(); };
    // Alerts end any interaction, a recording too, first.
    store_.onWillAlert = [this] { page_->cancel(); };
    store_.alertWindow = [this] { return page_->sheetWindow(); };
}

LYWindowSwitcher::~LYWindowSwitcher() {
    stop();
    history_.setShouldRecord(nullptr);
}

// ---- Life

void LYWindowSwitcher::start() {
    if (started_)
        return;
    started_ = true;
    inventory_ = std::make_unique<LYSwitcherInventory>(
        [this] { return sessionAvailable_ && windowEnvironmentReady(); });
    hotkeys_ = parts_.makeHotkeys ? parts_.makeHotkeys() : nullptr;
    spaceObserver_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [this](const LYNotification &) {
            invalidateInventory();
            if (opening_)
                cancelSession();
        });
    if (hotkeys_) {
        hotkeys_->onPress = [this](const QString &scope, int step, bool released) {
            handleRegisteredScope(scope, step, released);
        };
        hotkeys_->onModifiers = [this](quint64 flags) {
            if (registeredSession_)
                reconcileModifierFlags(flags);
        };
        hotkeys_->onDiagnostic = [this](const QString &line) { diagnose(line); };
    }
    syncRegisteredHotkeys();
    if (isEnabled())
        history_.start();
    if (parts_.gestures) {
        parts_.gestures->onGesture = [this](int fingers, bool upward) { gesture(fingers, upward); };
        parts_.gestures->onSwipe = [this](int fingers, double dx, double dy) { swipe(fingers, dx, dy); };
    }
    lastPreviewPermission_ = catalog_.previewPermissionGranted();
    // The program's own keys come through the shell's local key monitor (handleLocalKey).
    health_ = LYTimer::scheduled(
        HealthInterval, true, [this] { healthTick(); }, HealthTolerance);
    updateGestures();
    LYMainAsync([this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired())
            maintainInventory();
    });
}

void LYWindowSwitcher::stop() {
    if (!started_)
        return;
    LYPlatform().workspace().notificationCenter().removeObserver(spaceObserver_);
    spaceObserver_ = 0;
    invalidateInventory();
    inventory_.reset();
    if (hotkeys_)
        hotkeys_->stop();
    hotkeys_.reset();
    history_.stop();
    cancel();
    catalog_.purgeThumbnailCache();
    started_ = false;
    if (health_)
        health_->invalidate();
    health_.reset();
    if (parts_.gestures)
        parts_.gestures->stop();
}

void LYWindowSwitcher::toggleEnabled() {
    page_->toggleEnabled();
}

// After every successful save, in this order.
void LYWindowSwitcher::applySettings() {
    invalidateInventory();
    if (started_ && isEnabled())
        history_.start();
    else if (started_)
        history_.stop();
    catalog_.purgeThumbnailCache();
    syncRegisteredHotkeys();
    updateGestures();
    if (onChange)
        onChange();
}

bool LYWindowSwitcher::interactionActive() const {
    return visible_ || opening_ || !queue_.isEmpty() || !recordPath_.isEmpty();
}

bool LYWindowSwitcher::needsKeyboard() const {
    return isEnabled() || visible_ || opening_ || !recordPath_.isEmpty() || !consumed_.isEmpty();
}

void LYWindowSwitcher::setSessionAvailable(bool available) {
    sessionAvailable_ = available;
    syncRegisteredHotkeys();
    history_.setSessionAvailable(available);
    if (!available) {
        invalidateInventory();
        cancelSession();
        catalog_.purgeThumbnailCache();
        consumed_.clear();
    }
    updateGestures();
}

void LYWindowSwitcher::syncRegisteredHotkeys() {
    if (hotkeys_)
        hotkeys_->configure(config(),
                            started_ && sessionAvailable_ && WSConsoleReady() && recordPath_.isEmpty());
}

void LYWindowSwitcher::updateGestures() {
    if (!parts_.gestures)
        return;
    const bool wanted = isEnabled() && config().value("gesture").toInt() != 0;
    if (started_ && sessionAvailable_ && (visible_ || opening_ || wanted))
        parts_.gestures->start();
    else
        parts_.gestures->stop();
}

void LYWindowSwitcher::gesture(int fingers, bool upward) {
    const int setting = config().value("gesture").toInt();
    if (!isEnabled() || !sessionAvailable_ || setting == 0 || fingers != (setting <= 2 ? 3 : 4))
        return;
    // Odd settings open upward, even ones downward; the other way closes.
    if (upward == (setting % 2 == 1)) {
        if (!visible_ && !opening_)
            openScope(All, false, 0);
    } else {
        cancel();
    }
}

void LYWindowSwitcher::swipe(int fingers, double dx, double dy) {
    if (!visible_ || !sessionAvailable_ || fingers != config().value("swipeFingers").toInt())
        return;
    if (std::abs(dx) > std::abs(dy))
        mouseAction(dx > 0 ? QStringLiteral("rightSwipe") : QStringLiteral("left"));
    else
        mouseAction(dy > 0 ? QStringLiteral("up") : QStringLiteral("down"));
}

// Every 0.5 s. The gap is read on the clock that runs through a sleep.
void LYWindowSwitcher::healthTick() {
    const double awake = LYSuspendAwareTime();
    if (lastHealth_ != 0 && awake - lastHealth_ > HealthGap) {
        cancelSession();
        catalog_.purgeThumbnailCache();
        invalidateInventory();
    }
    lastHealth_ = awake;
    syncRegisteredHotkeys();
    reconcileInteractionAt(LYUptime());
    const bool permission = catalog_.previewPermissionGranted();
    if (permission != lastPreviewPermission_) {
        lastPreviewPermission_ = permission;
        if (!permission) {
            cancelSession();
            catalog_.purgeThumbnailCache();
        }
        page_->rebuildSettings(); // it shows the permission
    }
    if (!LYPlatform().accessibility().isProcessTrusted() || !sessionAvailable_) {
        cancelSession();
        catalog_.purgeThumbnailCache();
    } else if (secureInput() && !registeredSession_) {
        cancelForSecureInput();
        if (queue_.isEmpty())
            catalog_.purgeThumbnailCache();
    }
    if (!windowEnvironmentReady() && inventory_ && inventory_->holdsOrReads())
        invalidateInventory();
    maintainInventory();
}

void LYWindowSwitcher::maintainInventory() {
    if (!inventory_ || !isEnabled() || interactionActive() || committing_ || !sessionAvailable_ ||
        !windowEnvironmentReady())
        return;
    inventory_->maintain(!trigger(All).value("currentSpace").toBool());
}

void LYWindowSwitcher::invalidateInventory() {
    if (inventory_)
        inventory_->invalidate();
}

// Registered hot keys keep working under secure input; the tap sees nothing then.
void LYWindowSwitcher::cancelForSecureInput() {
    consumed_.clear();
    if (registeredSession_ ||
        std::any_of(queue_.begin(), queue_.end(), [](const QueuedPress &press) { return press.registered; }))
        return;
    cancelSession();
}

std::optional<QString> LYWindowSwitcher::conflictForKeyCode(quint32 keyCode, quint32 carbonModifiers) const {
    return WSTriggerConflict(config(), keyCode, carbonModifiers);
}

bool LYWindowSwitcher::windowEnvironmentReady() const {
    return WSConsoleReady() && (!secureInput() || registeredSession_);
}

bool LYWindowSwitcher::secureInput() const {
    return LYPlatform().session().secureEventInputEnabled();
}

quint64 LYWindowSwitcher::currentModifierFlags() const {
    return LYPlatform().eventTap().combinedSessionFlags() & WSModifierMask;
}

void LYWindowSwitcher::diagnose(const QString &line) const {
    if (onDiagnostic)
        onDiagnostic(line);
}

// ---- Routing

bool LYWindowSwitcher::handleGlobalEvent(const InputEvent &event, quint32 type) {
    if (!started_)
        return false;
    const quint16 key = event.keyCode;
    const quint64 flags = event.flags & WSModifierMask;
    if (type == LYEventKeyDown && key == TabKey && event.sourceUserData == LYRouteVerificationMarker)
        diagnose(
            QStringLiteral("验证窗口路由：flags=%1，started%2，session%3，ready%4，enabled%5，canPresent%6，"
                           "opening%7，visible%8，commit%9")
                .arg(QString::number(flags), bit(started_), bit(sessionAvailable_),
                     bit(windowEnvironmentReady()), bit(isEnabled()), bit(gate()), bit(opening_),
                     bit(visible_), bit(committing_)));
    if (type == LYEventKeyUp) {
        reconcileModifierFlags(flags);
        return consumed_.remove(key);
    }
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancelSession();
        return false;
    }
    if (type == LYEventFlagsChanged) {
        reconcileModifierFlags(flags);
        return false;
    }
    return type == LYEventKeyDown && keyDown(event, key, flags);
}

bool LYWindowSwitcher::keyDown(const InputEvent &event, quint16 key, quint64 flags) {
    if (!recordPath_.isEmpty()) {
        handleLocalKey(event);
        consumed_.insert(key);
        return true;
    }
    if (isEnabled() && gate())
        for (const QString &scope : {All, Current})
            if (WSMatching(trigger(scope), key, flags, true))
                return triggerPressed(scope, event, key, flags);
    if ((visible_ || opening_) && keyCode(key, flags)) {
        consumed_.insert(key);
        return true;
    }
    return false;
}

bool LYWindowSwitcher::triggerPressed(const QString &scope, const InputEvent &event, quint16 key,
                                      quint64 flags) {
    const QJsonObject pressed = trigger(scope);
    // The registered hot key sees the press first and handles it once.
    if (hotkeys_ && hotkeys_->ownsKey(key, flags))
        return false;
    if (shortcutConflict) {
        const quint32 carbon = LYCarbonModifiersForEventFlags(quint64(pressed.value("modifiers").toDouble()));
        const std::optional<QString> other = shortcutConflict(key, carbon);
        if (other && !other->isEmpty()) {
            diagnose(QStringLiteral("窗口快捷键暂停：冲突于 ") + *other);
            return false;
        }
    }
    consumed_.insert(key);
    const int step = WSTriggerStep(pressed, flags);
    const bool releasedOpening = opening_ && openingHeld_ && released_ && !sticky();
    if (!committing_ && queue_.isEmpty() && !releasedOpening) {
        if (opening_)
            pendingSteps_ += step;
        else if (visible_)
            select(selected_ + step, true);
        else
            openScope(scope, true, step);
        return true;
    }
    if (!event.autorepeat)
        enqueue({scope, step, true, false});
    if (!opening_ && !visible_ && !committing_)
        drainQueuedShortcut();
    return true;
}

bool LYWindowSwitcher::keyCode(quint16 key, quint64 flags) {
    const WSPanelKey action = WSKeyInPanel(opening_, key, flags, config().value("bindings").toObject());
    switch (action.kind) {
    case WSPanelKey::Ignore:
        return false;
    case WSPanelKey::Swallow:
        break;
    case WSPanelKey::Commit:
        commit();
        break;
    case WSPanelKey::Cancel:
        cancel();
        break;
    case WSPanelKey::Step:
        if (opening_)
            pendingSteps_ += action.delta;
        else
            select(selected_ + action.delta, true);
        break;
    case WSPanelKey::StepRows:
        select(selected_ + action.delta * std::max(columns(), 1), true);
        break;
    case WSPanelKey::Page:
        changePreviewPage(action.delta);
        break;
    case WSPanelKey::Execute:
        execute(action.action);
        break;
    }
    return true;
}

bool LYWindowSwitcher::handleLocalKey(const InputEvent &event) {
    if (!recordPath_.isEmpty() && event.type == LYEventKeyDown)
        return recordKey(event);
    if (visible_ && event.type == LYEventKeyDown && presenter_->onScreen())
        return keyCode(event.keyCode, event.flags & WSModifierMask);
    return false;
}

// The settings page shows the outcome: it ends the recording (rebuilding
// itself) or shows the alert, which ends it too.
bool LYWindowSwitcher::recordKey(const InputEvent &event) {
    const WSRecording recording =
        WSRecordKey(config(), recordPath_, event.keyCode, event.flags, shortcutConflict);
    switch (recording.kind) {
    case WSRecording::Stop:
        page_->endRecording();
        break;
    case WSRecording::Beep:
        LYPlatform().alerts().beep();
        break;
    case WSRecording::Refuse:
        page_->alert(recording.alert);
        break;
    case WSRecording::Clear:
        store_.save(recording.settings);
        page_->endRecording();
        break;
    case WSRecording::Save:
        if (store_.save(recording.settings))
            page_->endRecording();
        else
            page_->rebuildSettings();
        break;
    }
    return true;
}

void LYWindowSwitcher::setRecordPath(const QString &path) {
    if (path == recordPath_)
        return;
    const bool wasRecording = !recordPath_.isEmpty();
    recordPath_ = path;
    syncRegisteredHotkeys();
    // A recording holds the overlay as a shown switcher does.
    if (wasRecording != !path.isEmpty() && onVisibilityChanged)
        onVisibilityChanged(visible_ || opening_ || !path.isEmpty());
}

void LYWindowSwitcher::handleRegisteredScope(const QString &scope, int step, bool released) {
    if (!started_ || !isEnabled() || !sessionAvailable_ || !WSConsoleReady() || !gate())
        return;
    if (committing_ || !queue_.isEmpty() || (opening_ && released_)) {
        enqueue({scope, step, !released, true});
    } else if (opening_) {
        pendingSteps_ += step;
    } else if (visible_) {
        select(selected_ + step, false);
        reconcileModifierFlags(currentModifierFlags());
    } else {
        openScope(scope, true, step, released, true);
    }
}

void LYWindowSwitcher::enqueue(const QueuedPress &press) {
    if (queue_.size() < MaximumQueuedPresses)
        queue_.append(press);
}

// Shift is never a modifier that must stay held.
void LYWindowSwitcher::reconcileModifierFlags(quint64 flags) {
    for (QueuedPress &press : queue_)
        if (!WSTriggerHeld(trigger(press.scope), flags))
            press.held = false;
    if (!(opening_ || visible_) || !openingHeld_ || released_ || committing_ ||
        WSTriggerHeld(trigger(scope_), flags))
        return;
    released_ = true;
    if (sticky())
        return;
    if (!opening_)
        commit();
    else if (preparingThumbnails_)
        publishOpening(generation_);
    // Otherwise the window list has not arrived: the join applies the release.
}

void LYWindowSwitcher::reconcileInteractionAt(double now) {
    if (committing_ && now - commitStarted_ > CommitTimeout) {
        diagnose(QStringLiteral("窗口激活超时，已退出切换并释放遮罩保持"));
        cancelSession();
    } else if (opening_ && now - openingStarted_ > OpeningTimeout) {
        diagnose(QStringLiteral("窗口准备超时，已退出切换并释放遮罩保持"));
        cancelSession();
    } else if (opening_ || visible_) {
        reconcileModifierFlags(currentModifierFlags());
    }
}

// ---- Session

void LYWindowSwitcher::openScope(const QString &scope, bool held, int steps) {
    openScope(scope, held, steps, !held);
}

void LYWindowSwitcher::openScope(const QString &scope, bool held, int steps, bool released, bool registered) {
    if (!started_ || !sessionAvailable_ || !WSConsoleReady() || (secureInput() && !registered) || !gate())
        return;
    cancelSession();
    registeredSession_ = registered;
    catalog_.setRegisteredPreviewSession(registered);
    // From the menu while disabled: the history serves this session only.
    if (!isEnabled())
        history_.start();
    scope_ = scope;
    opening_ = true;
    openingHeld_ = held;
    openingCommitRequested_ = false;
    preparingThumbnails_ = false;
    openingStarted_ = LYUptime();
    updateGestures();
    released_ = released;
    pendingSteps_ = steps == 0 ? 1 : steps;
    history_.setSuspended(true);
    originApp_ = LYPlatform().workspace().frontmostApplication();
    message_.clear();
    original_.reset();
    lastPreviewKey_.clear();
    liveChanged_ = false;
    const quint64 generation = ++generation_;
    const std::weak_ptr<int> alive = alive_;
    // The tap may not see the release of a registered press: poll the modifiers.
    if (registered)
        releaseTimer_ = LYTimer::scheduled(ReleaseCheckInterval, true, [this] {
            if (registeredSession_)
                reconcileInteractionAt(LYUptime());
        });
    if (onVisibilityChanged)
        onVisibilityChanged(true);
    LYMainAfter(FirstReleaseCheck, [this, alive, generation] {
        if (!alive.expired() && generation_ == generation)
            reconcileInteractionAt(LYUptime());
    });

    auto reads = std::make_shared<OpeningReads>();
    const auto joinWhenBoth = [this, alive, generation, reads] {
        if (reads->historyDone && reads->windowsDone && !alive.expired())
            join(generation, reads->recent, reads->current, reads->windows, reads->error);
    };
    const auto historyRead = [reads, joinWhenBoth](const WindowUseRecords &recent,
                                                   const std::optional<WindowUseRecord> &current) {
        reads->historyDone = true;
        reads->recent = recent;
        reads->current = current;
        joinWhenBoth();
    };
    if (originApp_)
        history_.snapshotForApplication(*originApp_, historyRead);
    else
        historyRead({}, std::nullopt);
    const QString application = scope == Current && originApp_ ? originApp_->bundleIdentifier : QString();
    inventory_->windowsForOpening(
        !trigger(scope).value("currentSpace").toBool(), application,
        [reads, joinWhenBoth](const LYWindowItems &windows, const std::optional<LYError> &error) {
            reads->windowsDone = true;
            reads->windows = windows;
            reads->error = error;
            joinWhenBoth();
        });
}

void LYWindowSwitcher::join(quint64 generation, const WindowUseRecords &recent,
                            const std::optional<WindowUseRecord> &current, const LYWindowItems &windows,
                            const std::optional<LYError> &error) {
    if (generation != generation_ || !opening_)
        return;
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancelSession();
        return;
    }
    const WSExclusions exclusions(config().value("exclusions").toArray());
    LYWindowItems shown;
    for (const LYWindowItemRef &window : windows)
        if (!exclusions.excludes(*window))
            shown.append(window);
    std::optional<WindowUseRecord> front = current;
    // A registered press may come before the history saw the front window.
    if (registeredSession_ && !front && originApp_)
        for (const LYWindowItemRef &window : shown)
            if (window->pid == originApp_->pid && window->onScreen) {
                front = WindowUseRecord{window->pid, window->launchTime, window->windowID, {}, {}};
                break;
            }
    bool hasCurrent = false;
    items_ = LYOrderWindowsByRecentUse(shown, recent, front, &hasCurrent);
    openingHasCurrent_ = hasCurrent;
    selected_ = 0;
    original_ = hasCurrent ? items_.first() : nullptr;
    if (error)
        diagnose(error->description);
    preparingThumbnails_ = true;
    if (openingCommitRequested_ || (openingHeld_ && released_ && !sticky())) {
        publishOpening(generation);
        return;
    }
    presenter_->prepareOpeningPage(openingStarted_ + FirstPageWait,
                                   [this, alive = std::weak_ptr(alive_), generation] {
                                       if (!alive.expired())
                                           publishOpening(generation);
                                   });
}

int LYWindowSwitcher::openingSelection() const {
    return LYWindowHistorySelection(int(items_.size()), openingHasCurrent_, pendingSteps_);
}

void LYWindowSwitcher::publishOpening(quint64 generation) {
    if (generation != generation_ || !opening_)
        return;
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancelSession();
        return;
    }
    if (openingHeld_ && !released_ && !WSTriggerHeld(trigger(scope_), currentModifierFlags()))
        released_ = true;
    opening_ = false;
    preparingThumbnails_ = false;
    visible_ = true;
    const int index = openingSelection();
    pendingSteps_ = 0;
    if (openingCommitRequested_ || (openingHeld_ && released_ && !sticky())) {
        select(index, false);
        commit();
        return;
    }
    selected_ = index;
    presenter_->show();
    select(index, true);

    const qsizetype pictured = std::count_if(
        items_.begin(), items_.end(), [](const LYWindowItemRef &item) { return !item->thumbnail.isNull(); });
    diagnose(QStringLiteral("首帧窗口 %1，缩略图 %2，准备 %3ms（成组显示）")
                 .arg(QString::number(items_.size()), QString::number(pictured),
                      milliseconds(LYUptime() - openingStarted_)));
    QStringList sizes;
    for (const LYWindowItemRef &item : items_)
        if (!item->thumbnail.isNull())
            sizes << QStringLiteral("%1x%2").arg(item->thumbnail.width()).arg(item->thumbnail.height());
    const QSizeF pixels = presenter_->capturePixels();
    diagnose(
        QStringLiteral("缩略图按卡片尺寸采样，屏幕%1×，采样%2x%3像素，实图[%4]（仅尺寸，不记录标题或图像）")
            .arg(QString::number(presenter_->backingScale(), 'f', 0), QString::number(pixels.width(), 'f', 0),
                 QString::number(pixels.height(), 'f', 0), sizes.join(QStringLiteral(", "))));
}

void LYWindowSwitcher::select(int index, bool preview) {
    if (committing_ || items_.isEmpty())
        return;
    const int count = int(items_.size());
    selected_ = ((index % count) + count) % count;
    if (presenter_->onScreen())
        presenter_->selectionChanged();
    const LYWindowItemRef &item = items_[selected_];
    if (preview && (!registeredSession_ || !secureInput()) && trigger(scope_).value("live").toBool() &&
        item->key != lastPreviewKey_)
        livePreview(item);
}

void LYWindowSwitcher::livePreview(const LYWindowItemRef &item) {
    lastPreviewKey_ = item->key;
    liveChanged_ = true;
    if (onPreviewFocus)
        onPreviewFocus(item->windowID, item->pid);
    catalog_.activateItem(item, [this, alive = std::weak_ptr(alive_),
                                 generation = generation_](const std::optional<LYError> &error) {
        if (alive.expired() || generation != generation_ || !presenter_->onScreen())
            return;
        if (error)
            diagnose(error->description);
        presenter_->bringToFront();
    });
}

void LYWindowSwitcher::changePreviewPage(int delta) {
    if (!visible_ || items_.isEmpty() || delta == 0)
        return;
    const int size = std::max(presenter_->pageSize(), 1);
    const int count = int(items_.size());
    const int page = selected_ / size;
    const int pages = (count + size - 1) / size;
    const int target = std::clamp(page + delta, 0, pages - 1);
    if (target != page)
        select(target * size, true);
}

void LYWindowSwitcher::execute(const QString &action) {
    if (committing_ || action == QLatin1String("none") || !visible_)
        return;
    const int rows = std::max(columns(), 1);
    if (action == QLatin1String("focus"))
        commit();
    else if (action == QLatin1String("previous"))
        select(selected_ - 1, true);
    else if (action == QLatin1String("next"))
        select(selected_ + 1, true);
    else if (action == QLatin1String("up"))
        select(selected_ - rows, true);
    else if (action == QLatin1String("down"))
        select(selected_ + rows, true);
    else if (!items_.isEmpty()) {
        const LYWindowItemRef item = items_[selected_];
        catalog_.performAction(action, item,
                               [this, alive = std::weak_ptr(alive_), generation = generation_, action,
                                item](const std::optional<LYError> &error) {
                                   if (!alive.expired())
                                       actionAnswered(generation, action, item, error);
                               });
    }
}

void LYWindowSwitcher::actionAnswered(quint64 generation, const QString &action, const LYWindowItemRef &item,
                                      const std::optional<LYError> &error) {
    if (generation != generation_ || !visible_)
        return;
    if (error) {
        message_ = error->description;
        presenter_->selectionChanged();
        return;
    }
    if (action == QLatin1String("close") || action == QLatin1String("minimize")) {
        items_.removeIf([&](const LYWindowItemRef &card) { return card->key == item->key; });
    } else if (action == QLatin1String("quitApp") || action == QLatin1String("hideApp")) {
        items_.removeIf([&](const LYWindowItemRef &card) { return card->pid == item->pid; });
    } else {
        presenter_->bringToFront();
        return;
    }
    selected_ = std::min(selected_, std::max(int(items_.size()) - 1, 0));
    presenter_->cardsChanged();
    select(selected_, true);
}

void LYWindowSwitcher::mouseAction(const QString &key) {
    execute(config().value("mouse").toObject().value(key).toString(QStringLiteral("none")));
}

void LYWindowSwitcher::commit() {
    if (opening_) {
        openingCommitRequested_ = true;
        if (preparingThumbnails_)
            publishOpening(generation_);
        return;
    }
    if (!visible_ || committing_)
        return;
    if (items_.isEmpty()) {
        finish();
        return;
    }
    committing_ = true;
    const LYWindowItemRef item = items_[selected_];
    const bool panelShown = presenter_->onScreen();
    commitStarted_ = LYUptime();
    auto done = [this, alive = std::weak_ptr(alive_), generation = generation_, item,
                 panelShown](const std::optional<LYError> &error) {
        if (!alive.expired())
            committed(generation, item, panelShown, error);
    };
    if (registeredSession_)
        catalog_.activateItemFromRegisteredShortcut(item, done);
    else
        catalog_.activateItem(item, done);
}

QString LYWindowSwitcher::triggerWord() const {
    if (!openingHeld_)
        return QStringLiteral("菜单");
    return scope_ == All ? QStringLiteral("CommandTab") : QStringLiteral("当前应用快捷键");
}

void LYWindowSwitcher::committed(quint64 generation, const LYWindowItemRef &item, bool panelShown,
                                 const std::optional<LYError> &error) {
    if (generation != generation_)
        return;
    if (!error && config().value("moveCursor").toBool() && item->windowID != 0)
        LYPlatform().eventTap().warpPointer(item->frame.center());
    const QString word = triggerWord();
    const qint32 front = LYPlatform().workspace().frontmostProcessIdentifier();
    diagnose(QStringLiteral("切换核对：%1，源=%2，目标=%3，焦点=%4，前台=%5")
                 .arg(word, sideOf(originApp_ ? originApp_->pid : 0), sideOf(item->pid),
                      error ? QStringLiteral("未确认") : QStringLiteral("已确认"),
                      front == item->pid ? QStringLiteral("目标应用") : QStringLiteral("非目标应用")));
    if (item->pid == ownProcess())
        if (const std::optional<LYOwnWindow> own = ownWindow(item->windowID))
            diagnose(QStringLiteral("自身窗口激活：切换前%1x%2点，切换后%3x%4点，%5")
                         .arg(QString::number(item->frame.width(), 'f', 0),
                              QString::number(item->frame.height(), 'f', 0),
                              QString::number(own->frame.width(), 'f', 0),
                              QString::number(own->frame.height(), 'f', 0),
                              error ? QStringLiteral("焦点未确认") : QStringLiteral("焦点已确认")));
    if (!panelShown)
        diagnose(QStringLiteral("快速切换：浮层未显示，激活%1，%2ms（已释放遮罩保持）")
                     .arg(word, milliseconds(LYUptime() - commitStarted_)));
    if (error && (front != item->pid || !windowEnvironmentReady()))
        queue_.clear();
    finish();
    drainQueuedShortcut();
}

// The shell's cancel also forgets the keys whose up would be swallowed.
void LYWindowSwitcher::cancel() {
    consumed_.clear();
    cancelSession();
}

void LYWindowSwitcher::cancelSession() {
    if (!drainingQueuedShortcut_)
        queue_.clear();
    catalog_.cancelPendingActions();
    const bool restore = liveChanged_ && sessionAvailable_ && WSConsoleReady() && !secureInput();
    const LYWindowItemRef original = original_;
    const std::optional<LYRunningApplication> originApp = originApp_;
    const bool wasActive = visible_ || opening_;
    if (!recordPath_.isEmpty()) {
        setRecordPath({});
        page_->endRecording();
    }
    restoringPreview_ = restore;
    finish();
    const quint64 generation = generation_;
    const std::weak_ptr<int> alive = alive_;
    if (restore && original) {
        catalog_.activateItem(original, [this, alive, generation](const std::optional<LYError> &error) {
            if (alive.expired())
                return;
            if (error)
                diagnose(error->description);
            restoreAfterStep(generation);
        });
    } else if (restore && originApp) {
        LYPlatform().workspace().activate(originApp->pid, 0);
        LYMainAfter(RestoreSettle, [this, alive, generation] {
            if (!alive.expired())
                restoreAfterStep(generation);
        });
    } else {
        restoringPreview_ = false;
        history_.setSuspended(interactionActive());
    }
    if (wasActive)
        diagnose(QStringLiteral("窗口切换已取消"));
}

void LYWindowSwitcher::restoreAfterStep(quint64 generation) {
    if (generation != generation_)
        return;
    restoringPreview_ = false;
    history_.setSuspended(interactionActive());
}

void LYWindowSwitcher::finish() {
    if (releaseTimer_)
        releaseTimer_->invalidate();
    releaseTimer_.reset();
    registeredSession_ = false;
    catalog_.setRegisteredPreviewSession(false);
    ++generation_;
    if (inventory_)
        inventory_->dropWaiter();
    visible_ = opening_ = preparingThumbnails_ = committing_ = false;
    commitStarted_ = 0;
    presenter_->discard();
    catalog_.cancel();
    if (!isEnabled()) {
        catalog_.purgeThumbnailCache();
        history_.stop();
    }
    for (const LYWindowItemRef &item : items_)
        item->thumbnail = QImage();
    items_.clear();
    original_.reset();
    liveChanged_ = false;
    history_.setSuspended(restoringPreview_);
    updateGestures();
    if (onPreviewFocus)
        onPreviewFocus(0, 0);
    if (onVisibilityChanged)
        onVisibilityChanged(false);
}

void LYWindowSwitcher::drainQueuedShortcut() {
    if (queue_.isEmpty() || opening_ || visible_ || committing_)
        return;
    LYMainAsync([this, alive = std::weak_ptr(alive_), generation = generation_] {
        if (!alive.expired())
            replayQueuedPress(generation);
    });
}

void LYWindowSwitcher::replayQueuedPress(quint64 generation) {
    if (generation != generation_ || queue_.isEmpty() || opening_ || visible_ || committing_)
        return;
    const QueuedPress press = queue_.first();
    const bool ready = started_ && sessionAvailable_ &&
                       (press.registered ? WSConsoleReady() : windowEnvironmentReady()) && gate();
    if (!ready) {
        queue_.clear();
        return;
    }
    queue_.removeFirst();
    drainingQueuedShortcut_ = true;
    openScope(press.scope, true, press.steps, !press.held, press.registered);
    drainingQueuedShortcut_ = false;
}
