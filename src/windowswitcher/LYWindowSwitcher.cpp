// The life of LYWindowSwitcher: construction, start and stop, settings
// applied, gestures, the health tick and the window inventory.

#include "windowswitcher/LYWindowSwitcher.h"

#include "base/Dispatch.h"
#include "platform/Accessibility.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/WSConsoleReady.h"
#include "windowswitcher/WSKeys.h"

#include <cmath>

namespace {

// Slack allowed to the health timer: small beside its 0.5 s interval and the 2, 4 and 5 s limits
// that the tick checks.
constexpr double HealthTolerance = 0.1;

} // namespace

// Only wires the parts together; hot keys, timer, gestures and inventory wait for start.
LYWindowSwitcher::LYWindowSwitcher(const QString &dataURL, Parts parts)
    : store_(dataURL), parts_(std::move(parts)) {
    catalog_.setUsesSharpThumbnails(true);
    catalog_.setCapturesAtThumbnailSize(true);
    // The presenter receives a switcher whose page_ is still null, so its constructor must not
    // reach for settingsPage().
    presenter_ =
        parts_.makePresenter ? parts_.makePresenter(*this) : std::make_unique<LYSwitcherPanel>(*this);
    // Both conditions are read at each call, so a gate the shell sets after construction still
    // counts. No use is recorded while restoringPreview_ is set, whatever that gate says.
    history_.setShouldRecord(
        [this] { return !restoringPreview_ && (!shouldTrackWindowUse || shouldTrackWindowUse()); });
    page_ = std::make_unique<LYWindowSwitcherPage>(
        store_, LYWindowSwitcherPage::Session{
                    .cancel = [this] { cancel(); },
                    .showAll = [this] { showAll(); },
                    .previewPermissionGranted = [this] { return catalog_.previewPermissionGranted(); },
                    .recordPathChanged = [this](const QString &path) { setRecordPath(path); },
                    .shortcutConflict = [this](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
                        // Wrapped instead of copied, because the shell may set or replace
                        // shortcutConflict after the page exists.
                        return shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt;
                    },
                });
    store_.onApply = [this] { applySettings(); };
    // Alerts end any interaction, a recording too, first.
    store_.onWillAlert = [this] { page_->cancel(); };
    store_.alertWindow = [this] { return page_->sheetWindow(); };
}

// stop does nothing if start never ran, so the history's gate, which captures this, is cleared
// separately.
LYWindowSwitcher::~LYWindowSwitcher() {
    stop();
    history_.setShouldRecord(nullptr);
}

// ---- Life

void LYWindowSwitcher::start() {
    if (started_)
        return;
    // Set before the calls below: syncRegisteredHotkeys and updateGestures read it and would
    // otherwise withdraw the hot keys and stop the gestures.
    started_ = true;
    inventory_ = std::make_unique<LYSwitcherInventory>(
        [this] { return sessionAvailable_ && windowEnvironmentReady(); });
    hotkeys_ = parts_.makeHotkeys ? parts_.makeHotkeys() : nullptr;
    // A prepared list may belong to the space just left, so it is dropped and an opening that
    // waits for one is cancelled. A panel already shown stays.
    spaceObserver_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [this](const LYNotification &) {
            invalidateInventory();
            if (opening_)
                cancel();
        });
    if (hotkeys_) {
        // The blocks are set before the first configure below, so that its diagnostics are not
        // lost.
        hotkeys_->onPress = [this](const QString &scope, int step, bool released) {
            handleRegisteredScope(scope, step, released);
        };
        hotkeys_->onModifiers = [this](quint64 flags) {
            // Sessions opened through the tap learn of modifier changes in handleGlobalEvent; this
            // second source counts only while registeredSession_ is set.
            if (registeredSession_)
                reconcileModifierFlags(flags);
        };
        hotkeys_->onDiagnostic = [this](const QString &line) { diagnose(line); };
    }
    // Called even when the switcher is disabled, since the first configure also gives back system
    // hot keys that a crashed run left switched off.
    syncRegisteredHotkeys();
    if (isEnabled())
        history_.start();
    if (parts_.gestures) {
        parts_.gestures->onGesture = [this](int fingers, bool upward) { gesture(fingers, upward); };
        parts_.gestures->onSwipe = [this](int fingers, double dx, double dy) { swipe(fingers, dx, dy); };
    }
    // The starting value for healthTick, which would otherwise take a permission granted long ago
    // for a change and rebuild the page.
    lastPreviewPermission_ = catalog_.previewPermissionGranted();
    // The program's own keys come through the shell's local key monitor (handleLocalKey).
    health_ = LYTimer::scheduled(
        HealthInterval, true, [this] { healthTick(); }, HealthTolerance);
    updateGestures();
    // Runs after start has returned. If the switcher is gone by then the weak pointer has expired;
    // if it was merely stopped, maintainInventory finds no inventory and returns.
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
    // Must come before the reset: destroying the instance does not give the system's hot keys
    // back.
    if (hotkeys_)
        hotkeys_->stop();
    hotkeys_.reset();
    history_.stop();
    cancel();
    catalog_.purgeThumbnailCache();
    // From here on handleGlobalEvent and handleRegisteredScope turn events away, and start may run
    // again.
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
    // history_.start is called on every save while enabled, not just on the change to enabled, so
    // it has to bear repeated calls.
    if (started_ && isEnabled())
        history_.start();
    else if (started_)
        history_.stop();
    catalog_.purgeThumbnailCache();
    // If the save came from a recording, recordPath_ is still set and the hot keys stay withdrawn;
    // setRecordPath registers them once it is cleared.
    syncRegisteredHotkeys();
    updateGestures();
    if (onChange)
        onChange();
}

bool LYWindowSwitcher::interactionActive() const {
    return visible_ || opening_ || !queue_.isEmpty() || !recordPath_.isEmpty();
}

bool LYWindowSwitcher::needsKeyboard() const {
    // consumed_ counts even when disabled: the tap must live on until the key ups of swallowed key
    // downs have been swallowed too.
    return isEnabled() || visible_ || opening_ || !recordPath_.isEmpty() || !consumed_.isEmpty();
}

void LYWindowSwitcher::setSessionAvailable(bool available) {
    // Stored first, because the hot key and gesture updates below read it.
    sessionAvailable_ = available;
    syncRegisteredHotkeys();
    history_.setSessionAvailable(available);
    if (!available) {
        invalidateInventory();
        cancel();
        catalog_.purgeThumbnailCache();
        // A key up may not arrive once the session is away. A leftover entry would keep
        // needsKeyboard true and swallow a later key up of the same key.
        consumed_.clear();
    }
    updateGestures();
}

void LYWindowSwitcher::syncRegisteredHotkeys() {
    // Secure input is deliberately not a condition, as registered hot keys work under it. The
    // health tick repeats this call, so a change in WSConsoleReady is noticed without an event.
    if (hotkeys_)
        hotkeys_->configure(config(),
                            started_ && sessionAvailable_ && WSConsoleReady() && recordPath_.isEmpty());
}

void LYWindowSwitcher::updateGestures() {
    if (!parts_.gestures)
        return;
    // This setting concerns opening by gesture only; the recogniser also runs during a session,
    // where swipes steer the panel.
    const bool wanted = isEnabled() && config().value("gesture").toInt() != 0;
    if (started_ && sessionAvailable_ && (visible_ || opening_ || wanted))
        parts_.gestures->start();
    else
        parts_.gestures->stop();
}

void LYWindowSwitcher::gesture(int fingers, bool upward) {
    // 0 is off, 1 and 2 mean three fingers, 3 and 4 mean four. With 3, four fingers up opens and
    // four down cancels; with 4 it is the reverse.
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
    // The larger movement decides the axis, and a tie counts as vertical: dx -3 with dy 2 gives
    // "left", dx 2 with dy 2 gives "up".
    if (std::abs(dx) > std::abs(dy))
        mouseAction(dx > 0 ? QStringLiteral("rightSwipe") : QStringLiteral("left"));
    else
        mouseAction(dy > 0 ? QStringLiteral("up") : QStringLiteral("down"));
}

// Every 0.5 s. The gap is read on the clock that runs through a sleep.
void LYWindowSwitcher::healthTick() {
    // Ticks come about 0.5 s apart, so a gap above 5 s means the machine slept or main was
    // blocked, and windows and thumbnails may be stale. The first tick has no predecessor and
    // skips the test.
    const double awake = LYSuspendAwareTime();
    if (lastHealth_ != 0 && awake - lastHealth_ > HealthGap) {
        cancel();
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
            cancel();
            catalog_.purgeThumbnailCache();
        }
        page_->rebuildSettings(); // it shows the permission
    }
    if (!LYPlatform().accessibility().isProcessTrusted() || !sessionAvailable_) {
        cancel();
        catalog_.purgeThumbnailCache();
    } else if (secureInput() && !registeredSession_) {
        // A queued registered press makes this call leave the interaction alone; the queue is then
        // not empty, and the thumbnails are kept as well.
        cancelForSecureInput();
        if (queue_.isEmpty())
            catalog_.purgeThumbnailCache();
    }
    if (!windowEnvironmentReady() && inventory_ && inventory_->holdsOrReads())
        invalidateInventory();
    maintainInventory();
}

void LYWindowSwitcher::maintainInventory() {
    // interactionActive does not cover committing_, hence the separate test.
    if (!inventory_ || !isEnabled() || interactionActive() || committing_ || !sessionAvailable_ ||
        !windowEnvironmentReady())
        return;
    // The inventory follows the "all" trigger alone: without "currentSpace" in its settings,
    // windows of all spaces are asked for.
    inventory_->maintain(!trigger(All).value("currentSpace").toBool());
}

void LYWindowSwitcher::invalidateInventory() {
    if (inventory_)
        inventory_->invalidate();
}

// Registered hot keys keep working under secure input; the tap sees nothing then.
void LYWindowSwitcher::cancelForSecureInput() {
    // One registered press in the queue is enough to spare the whole interaction, including
    // presses that came through the tap.
    if (registeredSession_ ||
        std::any_of(queue_.begin(), queue_.end(), [](const QueuedPress &press) { return press.registered; }))
        return;
    cancel();
}

std::optional<QString> LYWindowSwitcher::conflictForKeyCode(quint32 keyCode, quint32 carbonModifiers) const {
    return WSTriggerConflict(config(), keyCode, carbonModifiers);
}

bool LYWindowSwitcher::windowEnvironmentReady() const {
    // Secure input does not count against a session that registered hot keys drive.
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
