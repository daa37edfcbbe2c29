// The keys of LYWindowSwitcher: events from the tap, the program's own
// windows and the registered hot keys, shortcut recording, the queue of
// presses and the release of the trigger's modifiers.

#include "platform/Alerts.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/Platform.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/WSConsoleReady.h"
#include "windowswitcher/WSKeys.h"
#include "windowswitcher/WSRecordKey.h"

namespace {

// Tested for the diagnostic line only; the triggers' keys come from the settings.
constexpr quint16 TabKey = 48;

QString bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool LYWindowSwitcher::handleGlobalEvent(const InputEvent &event, quint32 type) {
    if (!started_)
        return false;
    const quint16 key = event.keyCode;
    const quint64 flags = event.flags & WSModifierMask;
    // A marked test event is logged and then takes the same route as any other key.
    if (type == LYEventKeyDown && key == TabKey && event.sourceUserData == LYRouteVerificationMarker)
        diagnose(
            QStringLiteral("验证窗口路由：flags=%1，started%2，session%3，ready%4，enabled%5，canPresent%6，"
                           "opening%7，visible%8，commit%9")
                .arg(QString::number(flags), bit(started_), bit(sessionAvailable_),
                     bit(windowEnvironmentReady()), bit(isEnabled()), bit(gate()), bit(opening_),
                     bit(visible_), bit(committing_)));
    // Key ups are settled before the availability test below, so a swallowed key down gets its key
    // up swallowed even when the session has gone meanwhile. remove answers true just for such
    // keys.
    if (type == LYEventKeyUp) {
        reconcileModifierFlags(flags);
        return consumed_.remove(key);
    }
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancel();
        return false;
    }
    if (type == LYEventFlagsChanged) {
        // Modifier changes are passed on even when they end a session, so other programs do not
        // miss a release.
        reconcileModifierFlags(flags);
        return false;
    }
    return type == LYEventKeyDown && keyDown(event, key, flags);
}

bool LYWindowSwitcher::keyDown(const InputEvent &event, quint16 key, quint64 flags) {
    // A recording takes the key before triggers and panel keys, so a current trigger can be
    // pressed as the new shortcut without opening the switcher.
    if (!recordPath_.isEmpty()) {
        handleLocalKey(event);
        consumed_.insert(key);
        return true;
    }
    // Triggers come before panel keys, so a trigger steps an open session even if a binding uses
    // the same key. If both scopes match, "all" wins.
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
        // No value and an empty name both mean that there is no conflict. In a conflict the key is
        // passed on to the other shortcut.
        if (other && !other->isEmpty()) {
            diagnose(QStringLiteral("窗口快捷键暂停：冲突于 ") + *other);
            return false;
        }
    }
    consumed_.insert(key);
    const int step = WSTriggerStep(pressed, flags);
    // Such an opening is already bound to commit, so a further press belongs to the next switch
    // and must not move this one's selection.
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
    // Autorepeat would fill the queue while the key is held. It is dropped here but still
    // swallowed, and it does step a visible panel.
    if (!event.autorepeat)
        enqueue({scope, step, true, false});
    // With nothing in progress, older presses are still waiting; the new one went in behind them,
    // so order is kept.
    if (!opening_ && !visible_ && !committing_)
        drainQueuedShortcut();
    return true;
}

bool LYWindowSwitcher::keyCode(quint16 key, quint64 flags) {
    // Ignore alone lets the key through; Swallow does nothing yet still keeps it from other
    // programs.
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
        // A row is as many steps as there are columns: with 4 columns, one row up is -4. The
        // minimum of 1 keeps the key working if the presenter reports 0.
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
    // While the session is still opening, keys of the program's own windows are not taken here.
    if (visible_ && event.type == LYEventKeyDown && presenter_->onScreen())
        return keyCode(event.keyCode, event.flags & WSModifierMask);
    return false;
}

// The settings page shows the outcome: it ends the recording (rebuilding
// itself) or shows the alert, which ends it too.
bool LYWindowSwitcher::recordKey(const InputEvent &event) {
    // The flags go in unmasked, unlike on the other key paths, which apply WSModifierMask first.
    const WSRecording recording =
        WSRecordKey(config(), recordPath_, event.keyCode, event.flags, shortcutConflict);
    switch (recording.kind) {
    case WSRecording::Stop:
        page_->endRecording();
        break;
    case WSRecording::Beep:
        // recordPath_ stays set, so the recording waits for another key.
        LYPlatform().alerts().beep();
        break;
    case WSRecording::Refuse:
        page_->alert(recording.alert);
        break;
    case WSRecording::Clear:
        // Ends the recording whatever save answers, whereas the case below ends it only after a
        // successful save.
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
    // Read before the path is replaced. Going from one recorded shortcut straight to another is no
    // change of visibility and is not reported.
    const bool wasRecording = !recordPath_.isEmpty();
    // Has to precede the sync, which withdraws the hot keys while a path is set.
    recordPath_ = path;
    syncRegisteredHotkeys();
    // A recording holds the overlay as a shown switcher does.
    if (wasRecording != !path.isEmpty() && onVisibilityChanged)
        onVisibilityChanged(visible_ || opening_ || !path.isEmpty());
}

void LYWindowSwitcher::handleRegisteredScope(const QString &scope, int step, bool released) {
    if (!started_ || !isEnabled() || !sessionAvailable_ || !WSConsoleReady() || !gate())
        return;
    // The order of presses is kept: once a switch is being confirmed, others wait or this opening
    // was released, a new press joins the queue with its own held state.
    if (committing_ || !queue_.isEmpty() || (opening_ && released_)) {
        enqueue({scope, step, !released, true});
    } else if (opening_) {
        pendingSteps_ += step;
    } else if (visible_) {
        select(selected_ + step, false);
        // The modifiers may have gone up before this press was handled on main, so their present
        // state is checked and a missed release commits now.
        reconcileModifierFlags(currentModifierFlags());
    } else {
        openScope(scope, true, step, released, true);
    }
}

void LYWindowSwitcher::enqueue(const QueuedPress &press) {
    // Beyond 64 waiting presses, new ones are dropped and the older ones stay.
    if (queue_.size() < MaximumQueuedPresses)
        queue_.append(press);
}

// Shift is never a modifier that must stay held.
void LYWindowSwitcher::reconcileModifierFlags(quint64 flags) {
    // Waiting presses are checked too, each against its own scope's trigger. held only goes from
    // true to false, so pressing the modifiers again does not revive a press.
    for (QueuedPress &press : queue_)
        if (!WSTriggerHeld(trigger(press.scope), flags))
            press.held = false;
    // Sessions opened without held modifiers, such as by showAll or a gesture, do not end on a
    // release.
    if (!(opening_ || visible_) || !openingHeld_ || released_ || committing_ ||
        WSTriggerHeld(trigger(scope_), flags))
        return;
    // Latched, so later modifier changes cannot commit the same session twice.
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
    // Both limits are exceeded only strictly: an opening begun at 100.0 survives a check at 104.0
    // and is cancelled by one at 104.5. now must come from the same clock as the stored start
    // times.
    if (committing_ && now - commitStarted_ > CommitTimeout) {
        diagnose(QStringLiteral("窗口激活超时，已退出切换并释放遮罩保持"));
        cancel();
    } else if (opening_ && now - openingStarted_ > OpeningTimeout) {
        diagnose(QStringLiteral("窗口准备超时，已退出切换并释放遮罩保持"));
        cancel();
    } else if (opening_ || visible_) {
        // Polling the flags catches a release for which no event arrived, at the latest on the
        // next health tick.
        reconcileModifierFlags(currentModifierFlags());
    }
}
