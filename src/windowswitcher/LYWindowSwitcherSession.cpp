// The sessions of LYWindowSwitcher: an opening's two reads joined, the first
// page published, the switch committed, a cancel with its live-preview
// restore, and the queued presses replayed.

#include "base/Dispatch.h"
#include "platform/EventTap.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/WSConsoleReady.h"
#include "windowswitcher/WSExclusions.h"
#include "windowswitcher/WSKeys.h"

#include <algorithm>

namespace {

constexpr double ReleaseCheckInterval = 0.03;
constexpr double FirstReleaseCheck = 0.1;
// Seconds allowed after activating an application in cancel(); that path waits a fixed time
// instead of for an answer.
constexpr double RestoreSettle = 0.15;

QString milliseconds(double seconds) {
    return QString::number(seconds * 1000.0, 'f', 0);
}

qint32 ownProcess() {
    return LYPlatform().workspace().processIdentifier();
}

// Reduces a process to "own" or "other", so the diagnostics do not name the application.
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
    // Separate flags are needed because an empty history or window list is a valid answer and
    // could not be told from one still pending.
    bool historyDone = false;
    bool windowsDone = false;
    WindowUseRecords recent;
    std::optional<WindowUseRecord> current;
    LYWindowItems windows;
    std::optional<LYError> error;
};

} // namespace

void LYWindowSwitcher::openScope(const QString &scope, bool held, int steps) {
    // Here released is simply the opposite of held. replayQueuedPress() uses the longer form,
    // because a queued press can count as held and already be released.
    openScope(scope, held, steps, !held);
}

void LYWindowSwitcher::openScope(const QString &scope, bool held, int steps, bool released, bool registered) {
    // Secure input blocks an opening unless it comes from a registered press; the other conditions
    // apply to both kinds.
    if (!started_ || !sessionAvailable_ || !WSConsoleReady() || (secureInput() && !registered) || !gate())
        return;
    // Ends any earlier session first. It must precede the assignments below, because its finish()
    // resets registeredSession_ and the catalog's flag and raises the generation.
    cancel();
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
    // Zero steps still means moving on by one; a negative count is kept and steps backwards.
    pendingSteps_ = steps == 0 ? 1 : steps;
    // Suspended for the length of the session, so that windows activated by the live preview are
    // not taken for real use.
    history_.setSuspended(true);
    // Taken before the panel appears. It selects the history to read, limits the Current scope to
    // one application, and is what cancel() falls back on when there is no original window.
    originApp_ = LYPlatform().workspace().frontmostApplication();
    message_.clear();
    original_.reset();
    lastPreviewKey_.clear();
    liveChanged_ = false;
    // Callbacks of this opening carry this number and are ignored once finish() or another opening
    // has raised it.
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
    // A single check for every opening, registered or not, in case the modifiers were let go while
    // it was starting.
    LYMainAfter(FirstReleaseCheck, [this, alive, generation] {
        if (!alive.expired() && generation_ == generation)
            reconcileInteractionAt(LYUptime());
    });

    auto reads = std::make_shared<OpeningReads>();
    // Called after each read, in whichever order they answer; only the call that finds both flags
    // set goes on to join().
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
    // Without a front application there is no history to ask for, so that half is answered at once
    // with empty records and the join waits for the windows alone.
    if (originApp_)
        history_.snapshotForApplication(*originApp_, historyRead);
    else
        historyRead({}, std::nullopt);
    const QString application = scope == Current && originApp_ ? originApp_->bundleIdentifier : QString();
    // The setting is negated for the first argument: currentSpace switched on passes false.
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
    // Drops an answer that belongs to an ended session or to an opening already published.
    if (generation != generation_ || !opening_)
        return;
    // Checked again because the session can become unavailable while the reads are under way.
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancel();
        return;
    }
    // Excluded windows are dropped before ordering, so they neither become cards nor count in the
    // selection.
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
    // When the front window is in the list it comes first, and it is kept as the window cancel()
    // returns to after a live preview.
    original_ = hasCurrent ? items_.first() : nullptr;
    if (error)
        diagnose(error->description);
    // From here on commit() publishes at once instead of only leaving a request, because just the
    // thumbnails are still awaited.
    preparingThumbnails_ = true;
    // The choice is already final when a commit was requested or the modifiers are up without
    // sticky mode, so the wait for thumbnails is skipped.
    if (openingCommitRequested_ || (openingHeld_ && released_ && !sticky())) {
        publishOpening(generation);
        return;
    }
    // The deadline counts from the start of the opening, not from here, so slow reads shorten the
    // wait for pictures.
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
    // Lets an opening be published only once: commit() and the prepared-page callback can both
    // arrive here, and the later one finds opening_ false.
    if (generation != generation_ || !opening_)
        return;
    if (!sessionAvailable_ || !windowEnvironmentReady()) {
        cancel();
        return;
    }
    // A last look at the modifiers, in case a release went unnoticed during the opening.
    if (openingHeld_ && !released_ && !WSTriggerHeld(trigger(scope_), currentModifierFlags()))
        released_ = true;
    // The state has to change before the commit below; with opening_ still true, commit() would
    // only note a request and call back into this method.
    opening_ = false;
    preparingThumbnails_ = false;
    visible_ = true;
    // Has to be computed before pendingSteps_ is reset, since openingSelection() reads it.
    const int index = openingSelection();
    pendingSteps_ = 0;
    // A quick press switches without showing the panel. The preview is off because commit()
    // activates the same window straight away.
    if (openingCommitRequested_ || (openingHeld_ && released_ && !sticky())) {
        select(index, false);
        commit();
        return;
    }
    // Set before show(), so the panel first appears with the right card selected; the select()
    // after it then starts the live preview.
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

void LYWindowSwitcher::commit() {
    // During an opening there may be no cards yet, so the wish is recorded and join() or
    // publishOpening() carries it out. If only thumbnails are missing, it is published
    // immediately.
    if (opening_) {
        openingCommitRequested_ = true;
        if (preparingThumbnails_)
            publishOpening(generation_);
        return;
    }
    if (!visible_ || committing_)
        return;
    // With no card to activate, the session just ends.
    if (items_.isEmpty()) {
        finish();
        return;
    }
    // Blocks further selection, actions and commits until committed() ends the session.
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
    // A cancel or a new opening in the meantime makes this answer obsolete, including its pointer
    // move and its hold on the queue.
    if (generation != generation_)
        return;
    // The pointer moves only after a confirmed switch to a window with an ID, and goes to the
    // centre of the frame held in the item.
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
    // After a failure, queued presses survive only if the target application did come to the front
    // and the environment is ready; otherwise they would start from a state the user did not
    // expect.
    if (error && (front != item->pid || !windowEnvironmentReady()))
        queue_.clear();
    // Must precede the drain, which does nothing while visible_ or committing_ is set.
    finish();
    drainQueuedShortcut();
}

void LYWindowSwitcher::cancel() {
    // A replayed press reaches this method through openScope(); the flag then saves the presses
    // still waiting behind it.
    if (!drainingQueuedShortcut_)
        queue_.clear();
    catalog_.cancelPendingActions();
    // Decided, and the originals copied, before finish() clears liveChanged_ and original_.
    // Without a live preview there is nothing to put back.
    const bool restore = liveChanged_ && sessionAvailable_ && WSConsoleReady() && !secureInput();
    const LYWindowItemRef original = original_;
    const std::optional<LYRunningApplication> originApp = originApp_;
    const bool wasActive = visible_ || opening_;
    if (!recordPath_.isEmpty()) {
        setRecordPath({});
        page_->endRecording();
    }
    // Set before finish(), which passes it on to keep the history suspended while the restoring
    // activation is under way.
    restoringPreview_ = restore;
    finish();
    // Read after finish() has raised it, so a later opening outdates the restore step but this
    // cancel does not.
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
        // Also reached when a restore was wanted but neither a window nor an application is known;
        // the flag has to be cleared here or the history would stay suspended.
        restoringPreview_ = false;
        history_.setSuspended(interactionActive());
    }
    if (wasActive)
        diagnose(QStringLiteral("窗口切换已取消"));
}

void LYWindowSwitcher::restoreAfterStep(quint64 generation) {
    // A newer session has taken over the suspension by then, and this late step must not lift it.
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
    // Invalidates the callbacks that carry the old number: reads, previews, actions, commits and
    // release checks.
    ++generation_;
    if (inventory_)
        inventory_->dropWaiter();
    visible_ = opening_ = preparingThumbnails_ = committing_ = false;
    commitStarted_ = 0;
    presenter_->discard();
    catalog_.cancel();
    // While the feature is disabled, the history runs only for a session opened from the menu, so
    // it is stopped and the thumbnails purged with that session.
    if (!isEnabled()) {
        catalog_.purgeThumbnailCache();
        history_.stop();
    }
    // The items are shared and a pending callback may still hold one, so the images are released
    // explicitly instead of relying on the list being cleared.
    for (const LYWindowItemRef &item : items_)
        item->thumbnail = QImage();
    items_.clear();
    original_.reset();
    liveChanged_ = false;
    // Stays suspended when cancel() is about to reactivate the original window; restoreAfterStep()
    // lifts it later.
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
    // Deferred so that the finished session's call chain can unwind first. The generation drops
    // the replay if another session begins in between.
    LYMainAsync([this, alive = std::weak_ptr(alive_), generation = generation_] {
        if (!alive.expired())
            replayQueuedPress(generation);
    });
}

void LYWindowSwitcher::replayQueuedPress(quint64 generation) {
    if (generation != generation_ || queue_.isEmpty() || opening_ || visible_ || committing_)
        return;
    const QueuedPress press = queue_.first();
    // Conditions are tested again, since time has passed since the press was queued. A registered
    // press needs only the console to be ready, others the full window environment. If the test
    // fails, the whole queue is dropped.
    const bool ready = started_ && sessionAvailable_ &&
                       (press.registered ? WSConsoleReady() : windowEnvironmentReady()) && gate();
    if (!ready) {
        queue_.clear();
        return;
    }
    queue_.removeFirst();
    // Raised only around openScope(), whose cancel() would otherwise empty the rest of the queue.
    drainingQueuedShortcut_ = true;
    // The press counts as held even if the keys are already up. In that case released is true, so
    // without sticky mode the opening commits without showing the panel.
    openScope(press.scope, true, press.steps, !press.held, press.registered);
    drainingQueuedShortcut_ = false;
}
