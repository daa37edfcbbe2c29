/*
 * Decides for each tapped event whether it goes on, by returning the event, or is swallowed, by
 * returning nullptr. Tap-disabled notices are handled first, then secure input is checked, and
 * what is left splits into a mouse path and a key path. Both paths work with marks kept in the
 * hub's held input: a down that its route consumes leaves a mark, and the matching up takes the
 * mark away and is swallowed as well.
 */
#include "input/LYEventRouter.h"

#include "input/LYEventHub.h"

namespace {

bool isMouseDown(quint32 type) {
    return type == LYEventLeftMouseDown || type == LYEventRightMouseDown || type == LYEventOtherMouseDown;
}

bool isMouseUp(quint32 type) {
    return type == LYEventLeftMouseUp || type == LYEventRightMouseUp || type == LYEventOtherMouseUp;
}

// Scrolling takes the mouse path but is neither down nor up, so it neither sets nor clears a mark.
bool isMouse(quint32 type) {
    return isMouseDown(type) || isMouseUp(type) || type == LYEventScrollWheel;
}

} // namespace

const InputEvent *LYEventRouter::handleEvent(const InputEvent *event, quint32 type) {
    // Tested before the null check, so a notice that comes without an event still starts the
    // recovery.
    if (type == LYEventTapDisabledByTimeout || type == LYEventTapDisabledByUserInput)
        return tapDisabled(event);
    if (!event)
        return nullptr;
    const bool secure = hub_.secureInputActive();
    hub_.reconcileSecureInput(secure);
    if (secure)
        return event;
    return isMouse(type) ? mouseEvent(*event, type) : keyEvent(*event, type);
}

// The old tap is not just enabled again: the posted refresh runs the pending
// recovery, which builds a new one outside this callback.
const InputEvent *LYEventRouter::tapDisabled(const InputEvent *event) {
    LYNotify(hub_.callbacks().cancelWindowSwitcher);
    hub_.client().dismissAppBar();
    hub_.recoveryPending_ = true;
    hub_.recordHealthEvent(QStringLiteral("系统暂停了键盘监听，准备重建"));
    hub_.postRefresh();
    return event;
}

// Secure input was read as off just before.
bool LYEventRouter::inputAllowed() {
    // The permission read stands last, so a stopped hub or an unusable session skips it.
    return hub_.started() && hub_.sessionActive() && hub_.windowAccessGranted();
}

const InputEvent *LYEventRouter::mouseEvent(const InputEvent &event, quint32 type) {
    LYEventHubCallbacks &callbacks = hub_.callbacks();
    auto &buttons = hub_.heldInput().dockSuppressedButtons;
    const bool down = isMouseDown(type);
    const qint64 button = event.buttonNumber;

    // The mark is cleared before any other test. If the down of button 0 was consumed, its up is
    // delivered when input is allowed and swallowed in any case, even if the Dock route is no
    // longer wanted.
    const bool marked = isMouseUp(type) && buttons.erase(button) > 0;
    const bool routeOn = marked || LYAsk(callbacks.dockPointerNeeded);
    const bool allowed = inputAllowed();

    // Told before the Dock route runs, so a press which that route consumes is still reported
    // here.
    if (allowed && type == LYEventLeftMouseDown && LYAsk(callbacks.focusPointerNeeded))
        LYNotify(callbacks.onFocusPointerDown, event.location, event.timestamp);
    if (hub_.started() && routeOn && !allowed)
        LYNotify(callbacks.cancelWindowSwitcher);

    bool consumed = false;
    if (allowed && routeOn && callbacks.onDockPointerEvent) {
        if (down)
            buttons.insert(button);
        consumed = callbacks.onDockPointerEvent(event, type);
        // A declined down loses its mark, so its up is not swallowed on that account.
        if (down && !consumed)
            buttons.erase(button);
    }
    return consumed || marked ? nullptr : &event;
}

const InputEvent *LYEventRouter::keyEvent(const InputEvent &event, quint32 type) {
    LYEventHubCallbacks &callbacks = hub_.callbacks();
    auto &keys = hub_.heldInput().windowSuppressedKeys;
    const quint16 key = event.keyCode;
    const bool down = type == LYEventKeyDown;

    // Only an up can be marked; modifier changes reach this path too, but they neither set nor
    // clear a mark.
    const bool marked = type == LYEventKeyUp && keys.erase(key) > 0;
    const bool needed = LYAsk(callbacks.windowKeyboardNeeded);
    // The cheap reads first: most keys are wanted by no window route, and the
    // permission read is a system call.
    const bool applies = (needed || marked || hub_.windowOverlayActive()) && hub_.started() &&
                         hub_.sessionActive() && !hub_.client().appBarPreviewShowing() &&
                         hub_.windowAccessGranted();
    const bool forwarding = applies && callbacks.onWindowEvent;

    if (forwarding && down)
        keys.insert(key);
    // Written before the route is called, so the line shows the state the decision was made from.
    // The Tab itself then goes on through the normal routing.
    if (down && key == TabKeyCode && event.sourceUserData == RouteVerificationMarker)
        verifyRoute(event, forwarding);

    bool consumed = false;
    if (forwarding) {
        consumed = callbacks.onWindowEvent(event, type);
        if (down && !consumed)
            keys.erase(key);
    }
    // A marked up stops here even when it was not forwarded, so the app bar does not see the end
    // of a press it was never given.
    if (consumed || marked)
        return nullptr;
    return hub_.client().appBarKeyEvent(&event, type);
}

void LYEventRouter::verifyRoute(const InputEvent &event, bool forwarding) {
    const auto bit = [](bool value) { return QString::number(value ? 1 : 0); };
    hub_.recordHealthEvent(
        QStringLiteral("验证按键路由：转发%1，flags=%2，started%3，session%4，preview%5，secure%6，access%7")
            .arg(bit(forwarding), QString::number(event.flags), bit(hub_.started()),
                 bit(hub_.sessionActive()), bit(hub_.client().appBarPreviewShowing()),
                 bit(hub_.secureInputActive()), bit(hub_.windowAccessGranted())));
}
