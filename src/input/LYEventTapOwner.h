#pragma once

#include "platform/EventTap.h"

#include <memory>

// Owns the process's one active event tap: at the head of the login session's
// stream, an active filter for the button, key, modifier and scroll events (no
// pointer motion), its source on the main loop. Counts a tap as present only
// with its source on the loop. Main thread only.
class LYEventTapOwner {
  public:
    // Left and right mouse down/up, key down/up, modifier change, scroll
    // wheel, other mouse down/up.
    static constexpr quint64 EventMask = 104864798;

    LYEventTapOwner(EventTap &service, LYEventTapCallback callback);
    ~LYEventTapOwner();

    bool exists() const { return port_ != nullptr; }
    // A tap exists, its port is valid and it is enabled.
    bool ready() const;
    // Makes sure an enabled tap exists: re-enables a disabled one, replaces a
    // dead or unenableable one, builds one when none exists. Without a tap from
    // the system nothing is kept; the caller tries again later.
    void ensure();
    // Replaces the tap by a new one with no moment without an enabled tap.
    // False leaves the old tap in place.
    bool replace();
    void remove();

  private:
    struct Tap {
        std::unique_ptr<LYEventTapPort> port;
        std::unique_ptr<LYEventTapSource> source;
    };
    Tap build() const;
    static void release(Tap tap);

    EventTap &service_;
    LYEventTapCallback callback_;
    std::unique_ptr<LYEventTapPort> port_;
    std::unique_ptr<LYEventTapSource> source_;
};
