#pragma once

#include "platform/sim/SimTrackpad.h"

#include <vector>

// A trackpad frame as a test plays it to the simulated driver.
struct LYSwipeFrame {
    double timestamp = 0;
    std::vector<SimContact> contacts; // none: every finger has left
};

using LYSwipeFrames = std::vector<LYSwipeFrame>;

// n fingers (identifiers 1..n) side by side around the middle of the
// trackpad, moved by (dx, dy).
inline std::vector<SimContact> LYFingers(int n, double dx = 0, double dy = 0) {
    std::vector<SimContact> fingers;
    for (int i = 0; i < n; ++i)
        fingers.push_back({i + 1, 0.3 + 0.1 * i + dx, 0.4 + dy});
    return fingers;
}

// n fingers land at `start`, move by (dx, dy) in `moves` even steps `step`
// seconds apart, and leave one step later.
inline LYSwipeFrames LYSwipe(int n, double dx, double dy, double start = 100, int moves = 2,
                             double step = 0.05) {
    LYSwipeFrames frames;
    for (int i = 0; i <= moves; ++i)
        frames.push_back({start + i * step, LYFingers(n, dx * i / moves, dy * i / moves)});
    frames.push_back({start + (moves + 1) * step, {}});
    return frames;
}

inline LYSwipeFrames operator+(LYSwipeFrames first, const LYSwipeFrames &then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}
