/*
 * Plays a script's events in order on the simulated desktop, through the main loop. start() queues
 * step(), which takes the next event, plays it and queues the one after, so the loop gets a turn
 * between events; a wait delays the next step instead. Keys and mouse go through the input like a
 * person's, while displays, spaces, locking and sleep act on the desktop directly. An event that
 * cannot be carried out is reported as a refusal, and the script goes on.
 */
#include "desktop/SimScriptPlayer.h"

#include "base/Dispatch.h"
#include "desktop/SimInput.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSpaces.h"

SimScriptPlayer::SimScriptPlayer(SimDesktop &desktop, SimInput &input, SimEventScript script)
    : desktop_(desktop), input_(input), script_(std::move(script)) {}

SimScriptPlayer::~SimScriptPlayer() = default;

void SimScriptPlayer::start() {
    // The queued call holds only a weak reference, so if the player is destroyed before its turn,
    // the lambda does nothing and never touches this.
    LYMainAsync([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            step();
    });
}

void SimScriptPlayer::step() {
    if (finished())
        return;
    const SimScriptEvent &event = script_.events().at(next_++);
    // Schedules the next step itself and returns; going on to start() as well would run two chains
    // of steps through the script.
    if (event.kind == SimScriptEvent::Kind::Wait) {
        LYMainAfter(event.seconds, [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock())
                step();
        });
        return;
    }
    play(event);
    start();
}

void SimScriptPlayer::play(const SimScriptEvent &event) {
    using Kind = SimScriptEvent::Kind;
    switch (event.kind) {
    case Kind::KeyDown:
        input_.key(SimKeyDown(event.keyCode, event.flags));
        break;
    case Kind::KeyUp:
        input_.key(SimKeyUp(event.keyCode, event.flags));
        break;
    case Kind::Modifiers:
        input_.key(SimFlagsChanged(event.flags));
        break;
    case Kind::Move:
        input_.move(event.point);
        break;
    case Kind::Click:
        // The pointer arrives first, so taps see a move before the button, and what is under the
        // pointer is up to date when the press comes.
        input_.move(event.point);
        input_.press(event.point, event.button);
        input_.release(event.point, event.button);
        break;
    case Kind::MouseDown:
        input_.press(event.point, event.button);
        break;
    case Kind::MouseUp:
        input_.release(event.point, event.button);
        break;
    case Kind::AddDisplay:
        addDisplay(event);
        break;
    case Kind::RemoveDisplay:
        // A missing display gives 0 and was already refused by presentDisplay(), so both branches
        // pass it by. The last display stays, as the desktop is to keep at least one.
        if (const quint32 display = presentDisplay(event); display && desktop_.displayCount() == 1)
            refuse(event, QStringLiteral("不能拔掉最后一个显示器"));
        else if (display)
            desktop_.removeDisplay(display);
        break;
    case Kind::SwitchSpace:
        // Scripts count spaces from 1 and the list from 0, so space 2 is index 1.
        if (const quint32 display = presentDisplay(event))
            desktop_.spaces().switchTo(desktop_.spaces().spaces(display).value(event.space - 1));
        break;
    case Kind::LockScreen:
        desktop_.lockScreen();
        break;
    case Kind::UnlockScreen:
        desktop_.unlockScreen();
        break;
    case Kind::Sleep:
        desktop_.sleep();
        break;
    case Kind::Wake:
        desktop_.wake();
        break;
    case Kind::Quit:
        if (onQuit)
            onQuit();
        break;
    // step() handles waits before calling play(), so nothing is left to do here.
    case Kind::Wait:
        break;
    }
}

void SimScriptPlayer::addDisplay(const SimScriptEvent &event) {
    const QString &uuid = event.display.uuid;
    // An empty UUID is never looked up, so displays without one do not collide. After a refusal
    // the display is absent, and later events that name it are refused in presentDisplay() unless
    // another display has that name.
    if (const quint32 holder = uuid.isEmpty() ? 0 : desktop_.displayWithUUID(uuid)) {
        refuse(event,
               QStringLiteral("显示器“%1”已使用这个 UUID，每台显示器的 UUID 各不相同；这台显示器没有接上")
                   .arg(desktop_.displayName(holder)));
        return;
    }
    desktop_.addDisplay(event.display);
}

// The script was read against the displays it adds and removes; one it added
// may have been refused since, which leaves the world with fewer.
quint32 SimScriptPlayer::presentDisplay(const SimScriptEvent &event) {
    const quint32 display = desktop_.displayNamed(event.displayName);
    if (!display)
        refuse(event, QStringLiteral("此时没有名为“%1”的显示器（它没有接上）").arg(event.displayName));
    return display;
}

void SimScriptPlayer::refuse(const SimScriptEvent &event, const QString &what) {
    // Without a handler the refused event is skipped silently.
    if (onRefusal)
        onRefusal(script_.refusal(event, what));
}
