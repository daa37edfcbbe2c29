/*
 * Turns key and pointer input into session events and then into their effects on the simulated
 * world. The event goes through the event tap first, and only one that comes out delivered acts on
 * an application, a window or the Dock. A left press decides what the rest of the gesture means:
 * it records either a Dock icon or a title bar with its grab offset, which later moves and the
 * release read. Held buttons and the real keyboard's modifiers are tracked here whether or not a
 * tap swallows the event.
 */
#include "desktop/SimInput.h"

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWindowPicture.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimWorldState.h"

#include <bit>

namespace {

quint32 downType(qint64 button) {
    return button == 0 ? LYEventLeftMouseDown : button == 1 ? LYEventRightMouseDown : LYEventOtherMouseDown;
}

quint32 upType(qint64 button) {
    return button == 0 ? LYEventLeftMouseUp : button == 1 ? LYEventRightMouseUp : LYEventOtherMouseUp;
}

// A move with a button held is a drag of the lowest such button.
qint64 lowestButton(quint32 buttons) {
    // The zero check matters, as countr_zero(0) is 32. Buttons 1 and 2 held (0b110) give 1, so the
    // move is a right drag.
    return buttons ? std::countr_zero(buttons) : 0;
}

quint32 moveType(quint32 buttons) {
    if (!buttons)
        return LYEventMouseMoved;
    const qint64 button = lowestButton(buttons);
    return button == 0   ? LYEventLeftMouseDragged
           : button == 1 ? LYEventRightMouseDragged
                         : LYEventOtherMouseDragged;
}

} // namespace

bool SimInput::key(const InputEvent &event) {
    if (!desktop_.eventTap().inject(event))
        return false;
    SimApplication *front = desktop_.application(desktop_.frontmostPID());
    if (front && front != &desktop_.ownApplication())
        front->keyDown(event);
    return true;
}

bool SimInput::typed(const InputEvent &event) {
    // Recorded before the stream sees the key, so a modifier counts as held by the real keyboard
    // even when a tap swallows its press.
    typedModifiers_ = event.flags & LYEventModifierMask;
    return key(event);
}

bool SimInput::typedIntoPanel(const InputEvent &event) {
    typedModifiers_ = event.flags & LYEventModifierMask;
    return desktop_.eventTap().inject(event).has_value();
}

void SimInput::releaseModifiersNotHeld(quint64 held) {
    const quint64 session = desktop_.eventTap().combinedSessionFlags();
    // Goes up only if the session has it, the real keyboard put it there and holds it no longer.
    // With Shift and Command in the session, Shift alone typed and nothing held now, Shift goes up
    // and the change sent carries Command.
    const quint64 up = session & typedModifiers_ & ~held;
    typedModifiers_ &= held;
    if (up)
        key(SimFlagsChanged(session & ~up));
}

bool SimInput::inject(quint32 type, const QPointF &at, qint64 button) {
    InputEvent event = SimMouse(type, at, button);
    // Pointer events take the session's modifiers, whether typed or scripted, so a click with a
    // modifier held arrives as one.
    event.flags = desktop_.eventTap().combinedSessionFlags();
    return desktop_.eventTap().inject(event).has_value();
}

void SimInput::move(const QPointF &to) {
    const bool delivered = inject(moveType(buttons_), to, lowestButton(buttons_));
    if (!delivered || !dragged_)
        return;
    // Looked up by number on every move, since the window may have gone since the press. The
    // position comes from the pointer, not from steps: grabbed at (40, 10) and moved to (300,
    // 200), the window's top left is (260, 190), so a swallowed move leaves no lasting error.
    if (SimWindow *window = desktop_.window(dragged_))
        window->setFrame(QRectF(to - grab_, window->frame().size()));
}

void SimInput::moveOver(quint32 ownWindow, const QPointF &to) {
    if (ownWindow != 0 && desktop_.windowServer().windowNumberAt(to) == ownWindow)
        move(to);
    else
        leave();
}

void SimInput::leave() {
    desktop_.eventTap().setPointerLocation(std::nullopt);
}

void SimInput::press(const QPointF &at, qint64 button) {
    // Buttons from 31 up share the top bit, because shifting a 32-bit value by 32 or more is
    // undefined.
    buttons_ |= 1u << std::min<qint64>(button, 31);
    if (inject(downType(button), at, button) && button == 0)
        leftDown(at);
}

void SimInput::release(const QPointF &at, qint64 button) {
    buttons_ &= ~(1u << std::min<qint64>(button, 31));
    const bool delivered = inject(upType(button), at, button);
    if (button != 0)
        return;
    // The drag and the pressed icon end even when a tap swallows the release; otherwise the window
    // would go on following the pointer with no button held.
    dragged_ = 0;
    const QString pressed = std::exchange(pressedDockApp_, QString());
    if (!delivered || pressed.isEmpty())
        return;
    const SimWorldState state = SimWorldState::read(desktop_);
    // The icon opens its application only if the release lands on the same path as the press, so
    // sliding off it cancels the click.
    const SimDock::Item *item = state.dockItemAt(at);
    if (item && item->path == pressed)
        desktop_.workspace().openApplication(pressed, {});
}

// The Dock sits above ordinary windows, below those of its level and up.
void SimInput::leftDown(const QPointF &at) {
    const SimWorldState state = SimWorldState::read(desktop_);
    const SimWorldState::Window *window = state.windowAt(at);
    if (const SimDock::Item *item = state.dockItemAt(at);
        item && (!window || window->level < LYDockWindowLevel)) {
        pressedDockApp_ = item->path;
        return;
    }
    if (!window || window->own)
        return;
    // A window below level 0 belongs to the desktop: the press goes to the desktop and neither
    // raises nor drags anything.
    if (window->level < 0) {
        desktop_.pressDesktop(window->number);
        return;
    }
    SimWindow *clicked = desktop_.window(window->number);
    SimApplication *app = desktop_.application(window->pid);
    if (!clicked || !app)
        return;
    clicked->raise();
    app->activate();
    // A click that the settings pane takes ends here, so it never starts a drag.
    if (desktop_.systemSettings().click(window->number, at - window->frame.topLeft()))
        return;
    if (!window->fullScreen && at.y() < window->frame.top() + SimWindowTitleBarHeight) {
        dragged_ = window->number;
        grab_ = at - window->frame.topLeft();
    }
}
