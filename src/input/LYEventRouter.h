#pragma once

#include "platform/InputEvent.h"

class LYEventHub;

// Decides one tapped event inside the tap callback: passes it unchanged or
// swallows it. Mouse events go to the focus route and the Dock pointer route,
// key events to the window route and then the app bar. While secure input is
// on nothing is routed and every event passes. A consumed down is recorded
// before its route is called, so a refresh nested in the call still finds the
// route wanted; its up is delivered to the route and swallowed.
class LYEventRouter {
  public:
    // A Tab carrying it writes a line that shows how the route decided.
    static constexpr qint64 RouteVerificationMarker = LYRouteVerificationMarker;
    static constexpr quint16 TabKeyCode = 48;

    explicit LYEventRouter(LYEventHub &hub) : hub_(hub) {}

    const InputEvent *handleEvent(const InputEvent *event, quint32 type);

  private:
    const InputEvent *tapDisabled(const InputEvent *event);
    const InputEvent *mouseEvent(const InputEvent &event, quint32 type);
    const InputEvent *keyEvent(const InputEvent &event, quint32 type);
    bool inputAllowed();
    void verifyRoute(const InputEvent &event, bool forwarding);

    LYEventHub &hub_;
};
