#pragma once

#include "input/ContactFrame.h"

#include <array>

// What one swipe detector remembers of the current touch on one device; all
// zero is idle. Idle -> tracking on the first frame with an accepted number of
// fingers; tracking -> latched when it fires or the touch is cancelled;
// latched -> idle only when a frame reports no finger on the surface. A touch
// therefore fires at most once, and lifting some fingers after firing does not
// arm it again.
struct SwipeDetectorState {
    bool tracking = false;
    bool latched = false;
    qint32 count = 0;   // fingers of the tracked set
    qint32 samples = 0; // frames of the tracked set accepted, the first included
    double began = 0;   // timestamp of the first accepted frame
    double lastTime = 0;
    // Each finger at the start and in the latest accepted frame, by identifier.
    std::array<ContactFrame::Contact, ContactFrame::MaximumContacts> origin{};
    std::array<ContactFrame::Contact, ContactFrame::MaximumContacts> previous{};
};

// Feeds one frame to a detector that accepts minFingers to maxFingers fingers,
// moving only vertically or in any of four directions. Answers 0, or the
// finger count when it fires: positive for a swipe up (or right, when the
// horizontal travel is the larger), negative for down (or left). When it fires
// it writes the fingers' mean travel since the start to dx and dy (either may
// be null).
int LYSwipeConsumeCore(SwipeDetectorState &state, const ContactFrame &frame, int minFingers, int maxFingers,
                       bool verticalOnly, double *dx = nullptr, double *dy = nullptr);
