#pragma once

#include <functional>

// Trackpad swipes for the switcher. A build without them leaves the
// switcher's gestures empty. Main thread; the blocks are called on main.
class LYWindowGestures {
  public:
    virtual ~LYWindowGestures() = default;

    virtual void start() = 0;
    virtual void stop() = 0;

    // A vertical swipe of that many fingers, upward or not.
    std::function<void(int fingers, bool upward)> onGesture;
    // A swipe inside the panel, with its horizontal and vertical deltas.
    std::function<void(int fingers, double dx, double dy)> onSwipe;
};
