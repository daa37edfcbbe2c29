#include "desktop/SimScriptPlayer.h"

#include "base/Dispatch.h"
#include "desktop/SimInput.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSpaces.h"

SimScriptPlayer::SimScriptPlayer(SimDesktop &desktop, SimInput &input, SimEventScript script)
    : desktop_(desktop), input_(input), script_(std::move(script)) {}

SimScriptPlayer::~SimScriptPlayer() = default;

void SimScriptPlayer::start() {
    LYMainAsync([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            step();
    });
}

void SimScriptPlayer::step() {
    if (finished())
        return;
    const SimScriptEvent &event = script_.events().at(next_++);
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
        desktop_.addDisplay(event.display);
        break;
    case Kind::RemoveDisplay:
        desktop_.removeDisplay(desktop_.displayNamed(event.displayName));
        break;
    case Kind::SwitchSpace:
        desktop_.spaces().switchTo(
            desktop_.spaces().spaces(desktop_.displayNamed(event.displayName)).value(event.space - 1));
        break;
    case Kind::LockScreen:
        desktop_.session().lockScreen();
        break;
    case Kind::UnlockScreen:
        desktop_.session().unlockScreen();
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
    case Kind::Wait:
        break;
    }
}
