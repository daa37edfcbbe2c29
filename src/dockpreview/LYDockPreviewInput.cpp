// How a shown Dock preview is operated (selection, actions, keys, swipes)
// and what clicks and scrolls on Dock icons do: the input half of
// LYDockPreview, apart from the hover and opening half.

#include "base/Dispatch.h"
#include "catalog/LYWindowError.h"
#include "dockpreview/DPKeys.h"
#include "dockpreview/LYDockPreview.h"
#include "dockpreview/LYDockProbe.h"
#include "platform/Platform.h"
#include "platform/VirtualKeys.h"
#include "platform/Workspace.h"

#include <cmath>

namespace {

// Any one of these held keeps a click away from the icon actions: handlePointerEvent() then
// returns false and the click passes on. Scrolls on icons are handled before that test, so the
// mask does not affect them.
constexpr quint64 kIntercepting =
    LYEventFlagShift | LYEventFlagControl | LYEventFlagOption | LYEventFlagCommand;

bool isDown(quint32 type) {
    return type == LYEventLeftMouseDown || type == LYEventRightMouseDown || type == LYEventOtherMouseDown;
}

bool isUp(quint32 type) {
    return type == LYEventLeftMouseUp || type == LYEventRightMouseUp || type == LYEventOtherMouseUp;
}

// The key under which mousePairs_ matches a down with its up. Left is 0 and right is 1 whatever
// buttonNumber says; the down and the up of one button must map to the same number, or the up
// would not be swallowed.
qint64 buttonOf(const InputEvent &event, quint32 type) {
    if (type == LYEventLeftMouseDown || type == LYEventLeftMouseUp)
        return 0;
    if (type == LYEventRightMouseDown || type == LYEventRightMouseUp)
        return 1;
    return event.buttonNumber;
}

// The running application with the target's pid, when it still is the target's application.
std::optional<LYRunningApplication> targetApplication(const LYDockTarget &target) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(target.pid);
    // The system may give the pid of an ended process to another one, so the pid counts only
    // together with the bundle identifier.
    if (!app || app->terminated || app->bundleIdentifier != target.bundleID)
        return std::nullopt;
    return app;
}

} // namespace

// ---- selection and actions

void LYDockPreview::select(qint64 index, bool preview) {
    // The empty test also protects the remainder below from a division by zero.
    if (!visible_ || committing_ || items_.isEmpty())
        return;
    const qint64 n = items_.size();
    // Wraps at both ends; C++ keeps the sign of the dividend, hence the added n. With 5 cards, -1
    // gives -1 + 5 = 4 and 5 gives 0.
    selected_ = ((index % n) + n) % n;
    presenter_.redrawCards();
    const double height = config().value("height").toDouble();
    const qint64 row = selected_ / std::max<qint64>(columns_, 1);
    // Scrolls the whole row into view. With height 100 and 3 columns, card 7 is in row 2: the
    // strip starts at 164 * 2 + 18 = 346 and is 150 high.
    if (LYPreviewCardsView *picker = presenter_.picker())
        presenter_.revealCards(QRectF(0, (height + 64) * double(row) + 18, picker->width(), height + 50));
    const LYWindowItemRef item = items_.at(selected_);
    // Moving within one card, or over the card already focused, queues nothing more.
    if (!preview || !config().value("live").toBool() || item->key == lastPreviewKey_)
        return;
    // Noted before the activation has an outcome, so a card whose activation fails is not tried
    // again by each further move over it.
    lastPreviewKey_ = item->key;
    liveChanged_ = true;
    const quint64 g = generation_;
    if (onPreviewFocus)
        onPreviewFocus(item->windowID, item->pid);
    catalog_.activateItem(item,
                          [this, alive = std::weak_ptr(alive_), g](const std::optional<LYError> &error) {
                              // alive is tested first because the other operands read members of
                              // an object that may be gone. The generation drops an error that
                              // belongs to an earlier preview.
                              if (!alive.expired() && error && generation_ == g && visible_ &&
                                  error->code != LYWindowErrorSuperseded)
                                  log(error->description);
                          });
}

void LYDockPreview::commit() {
    if (!visible_ || committing_ || items_.isEmpty())
        return;
    // From here select(), execute() and a second commit() return at once, so neither the selection
    // nor the preview's actions can cut in before the activation answers.
    committing_ = true;
    const quint64 g = generation_;
    const LYWindowItemRef item = items_.at(selected_);
    if (onPreviewFocus)
        onPreviewFocus(item->windowID, item->pid);
    catalog_.activateItem(item,
                          [this, alive = std::weak_ptr(alive_), g](const std::optional<LYError> &error) {
                              if (alive.expired() || generation_ != g)
                                  return;
                              // A failed activation is logged, and the preview closes all the
                              // same.
                              if (error)
                                  log(error->description);
                              // The focus has now been moved on purpose, so it no longer counts as
                              // a change by the live preview that a close might have to undo.
                              liveChanged_ = false;
                              // The application does not reopen while the pointer stays on its icon.
                              closeRestoring(false, true);
                          });
}

// Movement words end in select(), which lets a live preview follow; "focus" commits; other words
// go to the catalog for the selected card. Keys, mouse inputs, swipes and the card controls all
// come through here.
void LYDockPreview::execute(const QString &action) {
    if (!visible_ || committing_ || action == QLatin1String("none"))
        return;
    // One row up or down is one step of columns_ in the flat list, and the wrap runs over that
    // list, not over a column: with 7 cards in 3 columns, up from card 1 gives -2, which select()
    // turns into 5.
    const qint64 step = std::max<qint64>(columns_, 1);
    if (action == QLatin1String("focus"))
        return commit();
    if (action == QLatin1String("previous"))
        return select(selected_ - 1, true);
    if (action == QLatin1String("next"))
        return select(selected_ + 1, true);
    if (action == QLatin1String("up"))
        return select(selected_ - step, true);
    if (action == QLatin1String("down"))
        return select(selected_ + step, true);
    if (items_.isEmpty()) {
        // A media-only preview: only the application itself can be acted on.
        const bool hide = action == QLatin1String("hideApp");
        if (!hide && action != QLatin1String("quitApp"))
            return;
        // Looked up before cancel(), so that the hide or quit below does not depend on target_
        // outliving the close.
        const std::optional<LYRunningApplication> app = target_ ? targetApplication(*target_) : std::nullopt;
        if (!app)
            return;
        cancel();
        if (hide)
            LYPlatform().workspace().hide(app->pid);
        else
            LYPlatform().workspace().terminate(app->pid);
        return;
    }
    const quint64 g = generation_;
    const LYWindowItemRef item = items_.at(selected_);
    // The key is captured rather than the index, because cards may be removed or reordered before
    // the answer comes.
    catalog_.performAction(
        action, item,
        [this, alive = std::weak_ptr(alive_), g, action,
         key = item->key](const std::optional<LYError> &error) {
            if (alive.expired() || generation_ != g || !visible_)
                return;
            if (error) {
                // A failed action leaves the preview open, with the reason shown on the cards.
                message_ = error->description;
                presenter_.redrawCards();
            } else if (action == QLatin1String("quitApp") || action == QLatin1String("hideApp")) {
                liveChanged_ = false;
                closeRestoring(false, true);
            } else if (action == QLatin1String("close") || action == QLatin1String("minimize")) {
                dropCard(key);
            }
        });
}

void LYDockPreview::dropCard(const QString &key) {
    // The selection may have moved on while the action ran: it stays on its card.
    const qint64 index = std::find_if(items_.begin(), items_.end(),
                                      [&](const LYWindowItemRef &item) { return item->key == key; }) -
                         items_.begin();
    // The index equals the size when the card has gone already; then no card is removed and the
    // panel is just redrawn.
    if (index < items_.size()) {
        items_.removeAt(index);
        // Keeps the selection on its card: with card 2 selected, removing card 0 makes it 1. If
        // the selected card itself was the last one, the index now equals the size and select()
        // below wraps it to 0.
        if (index < selected_)
            --selected_;
    }
    if (items_.isEmpty())
        return closeRestoring(false, true);
    // Without this a live preview would skip the activation in select() when the remaining
    // selection is the card it focused last.
    lastPreviewKey_.clear();
    render();
    select(selected_, true);
}

void LYDockPreview::mouseAction(const QString &input) {
    const QJsonValue action = config().value("mouse").toObject().value(input);
    // An input without a stored word becomes "none", which execute() ignores.
    execute(action.isString() ? action.toString() : QStringLiteral("none"));
}

void LYDockPreview::clickedWindow(qint64 index) {
    // Selects without live preview, so that the click queues one activation, the one of commit(),
    // and not two.
    select(index, false);
    commit();
}

void LYDockPreview::clickedControl(qint64 tag) {
    static const QStringList controls{QStringLiteral("minimize"), QStringLiteral("maximize"),
                                      QStringLiteral("close")};
    // The tag is a position in the list: 0 minimizes, 2 closes, and a tag outside it does nothing.
    // It names no card, so the action goes to the selected one.
    if (tag >= 0 && tag < controls.size())
        execute(controls.at(tag));
}

void LYDockPreview::swipe(int fingers, double dx, double dy) {
    if (!visible_ || !insidePanel_ || fingers != config().value("swipeFingers").toInt())
        return;
    // The larger axis decides and a tie counts as vertical: (12, -5) is "rightSwipe", while (5, 5)
    // is "up". The words are keys of the "mouse" settings.
    if (std::abs(dx) > std::abs(dy))
        mouseAction(dx > 0 ? QStringLiteral("rightSwipe") : QStringLiteral("left"));
    else
        mouseAction(dy > 0 ? QStringLiteral("up") : QStringLiteral("down"));
}

// ---- keys

bool LYDockPreview::handleGlobalEvent(const InputEvent &event, quint32 type) {
    // Tested before anything else, so the up of a swallowed down is swallowed even when that key
    // has closed the preview. An up whose down was let through passes as well.
    if (type == LYEventKeyUp)
        return keyPairs_.remove(event.keyCode);
    if (type != LYEventKeyDown || !interactionActive() || !LYDSessionReady())
        return false;
    // Escape needs no pointer on the panel and also ends an opening that shows no cards yet. It
    // gives back the focus that a live preview moved.
    if (event.keyCode == LYKeyEscape) {
        keyPairs_.insert(event.keyCode);
        closeRestoring(true, true);
        return true;
    }
    // Other keys act only while the pointer rests on the shown cards.
    if (!insidePanel_ || !visible_ || !presenter_.picker())
        return false;
    const std::optional<QString> action = DPKeyAction(event.keyCode, event.flags);
    if (!action)
        return false;
    keyPairs_.insert(event.keyCode);
    execute(*action);
    return true;
}

bool LYDockPreview::handleLocalKey(const InputEvent &event) {
    return handleGlobalEvent(event, event.type);
}

// ---- the pointer and Dock icons

bool LYDockPreview::handlePointerEvent(const InputEvent &event, quint32 type) {
    const qint64 button = buttonOf(event, type);
    // The up of a swallowed down is always swallowed, whatever changed meanwhile.
    if (isUp(type)) {
        if (!mousePairs_.remove(button))
            return false;
        // The icon's action waits for the release of the button; the exchange empties the slot so
        // that one click is scheduled once.
        if (const std::optional<DPIconRequest> request = std::exchange(clickRequest_, std::nullopt))
            scheduleIconRequest(*request);
        return true;
    }
    if (!isEnabled() || !sessionAvailable_ || !LYDSessionReady() || !presentable())
        return false;
    const QPointF location = event.location;
    const bool down = isDown(type);
    const bool overPanel = LYDRectContains(presenter_.panelCG(), location);
    // Nothing on the frozen picture can be clicked, or clicked through.
    if (opening_ && presenter_.panelVisible() && overPanel) {
        if (down)
            mousePairs_.insert(button);
        return down || type == LYEventScrollWheel;
    }
    // While an opening has no cards yet, every point counts as outside, since visible_ is still
    // false.
    const bool outside = interactionActive() && (!visible_ || !overPanel);
    const int behavior = config().value("clickBehavior").toInt();
    const bool intercept = type == LYEventLeftMouseDown && !(event.flags & kIntercepting) && behavior > 0;
    // A plain left click that may be meant for an icon is held back until the target is known.
    // Other downs outside close the preview and still reach what lies under them.
    if (down && outside && !intercept) {
        cancel();
        return false;
    }
    const std::optional<LYDockTarget> t = observer_.targetAtPoint(location, kIconRequestAge);
    // The click held back above hit no icon of a running application, so it closes the preview
    // after all and passes through.
    if (!t || t->pid < 1) {
        if (down && outside)
            cancel();
        return false;
    }
    if (type == LYEventScrollWheel) {
        // Takes the line delta when the fine one is below 0.01: 0.004 with a line delta of -1
        // gives -1, which picks "iconScrollDown". If both are that small, as in a sideways scroll,
        // the event passes.
        const double d = std::abs(event.scrollDeltaY) >= 0.01 ? event.scrollDeltaY : event.scrollLineDeltaY;
        if (std::abs(d) < 0.01)
            return false;
        const QString action = config().value(d > 0 ? "iconScrollUp" : "iconScrollDown").toString();
        if (action == QLatin1String("none"))
            return false;
        // Scrolls within 0.12 s of the last accepted one are swallowed without action.
        const double now = LYUptime();
        // Swallowed scrolls do not move lastScroll_, so steady scrolling keeps acting: at 0, 0.05,
        // 0.10 and 0.15 s the first and the last run. setLastScroll() writes the same field, so a
        // scroll noted there starts the gap too.
        if (now - lastScroll_ > kIconScrollGap) {
            lastScroll_ = now;
            scheduleIconRequest({*t, 0, action, pointerGeneration_});
        }
        return true;
    }
    if (type != LYEventLeftMouseDown || behavior == 0 || (event.flags & kIntercepting))
        return false;
    // Behaviors 1 and 2 apply to the application in front; for another one the click is left to
    // the Dock. Behavior 3 has no such condition.
    if ((behavior == 1 || behavior == 2) && LYPlatform().workspace().frontmostProcessIdentifier() != t->pid) {
        if (outside)
            cancel();
        return false;
    }
    mousePairs_.insert(0);
    // Kept until the button's up. The stored pointerGeneration_ voids the request if a preview
    // closes in between.
    clickRequest_ = DPIconRequest{*t, behavior, {}, pointerGeneration_};
    return true;
}

void LYDockPreview::scheduleIconRequest(const DPIconRequest &request) {
    // Never inside the event tap's callback.
    LYMainAsync([this, alive = std::weak_ptr(alive_), request] {
        if (!alive.expired())
            applyIconRequest(request);
    });
}

void LYDockPreview::applyIconRequest(const DPIconRequest &request) {
    // Tested again because the request has waited for a main turn. The cancel() below raises
    // pointerGeneration_, so other requests still queued from before it are dropped here.
    if (request.pointerGeneration != pointerGeneration_ || !LYDSessionReady() || !isEnabled())
        return;
    const std::optional<LYRunningApplication> app = targetApplication(request.target);
    if (!app)
        return;
    cancel();
    Workspace &workspace = LYPlatform().workspace();
    // A scroll request carries an action word and behavior 0, a click request a behavior and no
    // word.
    const bool click = request.action.isEmpty();
    // Behavior 3 toggles: a visible application is hidden here, a hidden one is shown below.
    // Behavior 1 and scrolls need the window list and go on to the scan.
    if (click && (request.behavior == 2 || (request.behavior == 3 && !app->hidden))) {
        workspace.hide(app->pid);
        return;
    }
    if (click && request.behavior == 3) {
        workspace.unhide(app->pid);
        return;
    }
    // Read after cancel(), which raises it; a value taken earlier would make the scan's own answer
    // look outdated.
    const quint64 g = generation_;
    catalog_.scanAllSpaces(true, request.target.bundleID,
                           [this, alive = std::weak_ptr(alive_), g, request](const LYWindowItems &items,
                                                                             const std::optional<LYError> &) {
                               if (!alive.expired() && generation_ == g && LYDSessionReady())
                                   runIconStep(request, items);
                           });
}

void LYDockPreview::runIconStep(const DPIconRequest &request, const LYWindowItems &items) {
    // Read anew, since another application may have come to the front during the scan.
    const bool frontmost = LYPlatform().workspace().frontmostProcessIdentifier() == request.target.pid;
    const DPIconStep step =
        DPIconRequestStep(request, items.size(), config().value("clickSingleOnly").toBool(), frontmost);
    // Checks just that the object is alive, not the generation: a failure is worth logging even
    // when another preview has opened since.
    const auto logError = [this, alive = std::weak_ptr(alive_)](const std::optional<LYError> &error) {
        if (!alive.expired() && error)
            log(error->description);
    };
    switch (step.kind) {
    case DPIconStep::Nothing:
        break;
    case DPIconStep::ActivateApplication:
        LYPlatform().workspace().activate(request.target.pid, 0);
        break;
    // first() and at() need the window to be there, so a step must fit the window count that
    // DPIconRequestStep() was given.
    case DPIconStep::Perform:
        catalog_.performAction(step.action, items.first(), logError);
        break;
    case DPIconStep::ActivateWindow:
        catalog_.activateItem(items.at(step.window), logError);
        break;
    }
}
