#pragma once

#include "base/Dispatch.h"

#include <functional>
#include <optional>

// Paces a drawing that follows changes to one a frame: a change is drawn at
// once when the last drawing ended at least a frame ago, otherwise once, a
// frame after it, together with every change made meanwhile. However fast
// the changes come (an event script plays one a main turn), drawing them
// costs at most one drawing a frame, and the last change is always drawn.
// Main thread only.
class SimFramePacer {
  public:
    static constexpr double kFrame = 1.0 / 60;

    explicit SimFramePacer(std::function<void()> drawing);

    // What the drawing shows changed: drawn now, or at the next frame.
    void changed();

  private:
    void draw();

    std::function<void()> draw_;
    std::optional<double> drawnAt_; // uptime when the last drawing ended
    LYMainSlot next_;
};
