/*
 * Recognises a multi-finger swipe from a stream of touch frames, one frame per call. The first
 * acceptable frame fixes each finger's origin; later frames are checked for continuity and
 * measured against that origin until the travel is long, straight and even enough. Both a
 * recognised swipe and a broken rule latch the state, which then ignores frames until the fingers
 * are lifted. The caller keeps the state between calls and must feed frames in time order.
 */
#include "input/SwipeDetectorState.h"

#include <algorithm>
#include <cmath>

namespace {

// A changed finger set restarts the swipe only this soon after it began
// (fingers land a little apart; three can become four).
constexpr double RestartWindow = 0.065;
constexpr double LongestGap = 0.25;        // between two frames
constexpr double LongestSwipe = 0.9;       // from the first frame
constexpr double LargestJump = 0.25;       // of one finger between two frames
constexpr qint32 FewestSamples = 3;        // frames, the first included
constexpr double ShortestSwipe = 0.07;     // seconds
constexpr double LeastTravel = 0.15;       // mean, along the primary axis
constexpr double LeastRatio = 1.7;         // primary to cross travel
constexpr double LargestSpread = 0.11;     // of the fingers' primary travel
constexpr double LeastFingerTravel = 0.09; // of every single finger
constexpr double LargestSideways = 0.12;   // mean horizontal travel of the vertical detector

using Contacts = std::array<ContactFrame::Contact, ContactFrame::MaximumContacts>;

// Returns 0 so that a cancelling branch can latch and answer "no swipe" in one statement.
int latch(SwipeDetectorState &state) {
    state.latched = true;
    return 0;
}

void beginTracking(SwipeDetectorState &state, const Contacts &sorted, int n, double timestamp) {
    state.tracking = true;
    state.count = n;
    state.samples = 1;
    state.began = state.lastTime = timestamp;
    state.origin = state.previous = sorted;
}

// Needs contacts sorted by identifier: duplicates are then neighbours, and comparing each with the
// one before finds them. Positions must be finite and within 0 to 1, ends included.
bool acceptable(const Contacts &sorted, int n) {
    for (int i = 0; i < n; ++i) {
        const ContactFrame::Contact &c = sorted[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || c.x < 0 || c.x > 1 || c.y < 0 || c.y > 1)
            return false;
        if (i > 0 && sorted[i - 1].identifier == c.identifier)
            return false;
    }
    return true;
}

// Comparing index by index works because both arrays are sorted by identifier.
bool sameFingers(const SwipeDetectorState &state, const Contacts &sorted, int n) {
    if (n != state.count)
        return false;
    for (int i = 0; i < n; ++i)
        if (sorted[i].identifier != state.origin[i].identifier)
            return false;
    return true;
}

struct Travel {
    double min = 0, max = 0, sum = 0;

    // The first finger sets both bounds; starting from the zero defaults would make min 0 for
    // fingers that all moved up.
    void add(int i, double value) {
        min = i == 0 ? value : std::min(min, value);
        max = i == 0 ? value : std::max(max, value);
        sum += value;
    }
};

// Three fingers rising 0.16, 0.18 and 0.20 have a mean of 0.18 and a spread of 0.04; with a mean
// cross travel of 0.05 the ratio asks for only 0.085, so they fire once samples and time suffice.
bool fires(const Travel &primary, double meanPrimary, double meanCross, qint32 samples, double elapsed) {
    if (samples < FewestSamples || elapsed < ShortestSwipe)
        return false;
    if (std::fabs(meanPrimary) < LeastTravel || std::fabs(meanPrimary) < LeastRatio * std::fabs(meanCross))
        return false;
    if (primary.max - primary.min > LargestSpread)
        return false;
    // The finger that moved least in the swipe's direction decides: min for a positive swipe, max
    // for a negative one.
    return meanPrimary > 0 ? primary.min >= LeastFingerTravel : primary.max <= -LeastFingerTravel;
}

} // namespace

int LYSwipeConsumeCore(SwipeDetectorState &state, const ContactFrame &frame, int minFingers, int maxFingers,
                       bool verticalOnly, double *dx, double *dy) {
    const int n = frame.touching;
    // Lifting is handled before the latch and timestamp checks, so it resets a latched state too.
    // A zero count with overflow set is not taken as lifted.
    if (n == 0 && !frame.overflow) {
        state = {};
        return 0;
    }
    if (state.latched)
        return 0;
    if (frame.overflow || !std::isfinite(frame.timestamp) || n > ContactFrame::MaximumContacts)
        return latch(state);
    // Too few fingers before tracking just means they are still landing; once tracking, the same
    // count cancels the touch below.
    if (n < minFingers && !state.tracking)
        return 0;
    if (n < minFingers || n > maxFingers)
        return latch(state);

    Contacts sorted = frame.contacts;
    // The count was checked against MaximumContacts above, which keeps the end of this range
    // inside the array.
    std::sort(sorted.begin(), sorted.begin() + n,
              [](const auto &a, const auto &b) { return a.identifier < b.identifier; });
    if (!acceptable(sorted, n))
        return latch(state);
    if (!state.tracking) {
        beginTracking(state, sorted, n, frame.timestamp);
        return 0;
    }

    const double gap = frame.timestamp - state.lastTime;
    const double elapsed = frame.timestamp - state.began;
    // A repeated or backward timestamp gives a gap of zero or less and cancels as well.
    if (gap <= 0 || gap > LongestGap || elapsed > LongestSwipe)
        return latch(state);
    if (!sameFingers(state, sorted, n)) {
        if (elapsed >= RestartWindow)
            return latch(state);
        // Starting over also renews began, so the window counts from the latest finger set: a
        // change after 0.03 s restarts, one after 0.08 s latches.
        beginTracking(state, sorted, n, frame.timestamp);
        return 0;
    }

    Travel x, y;
    for (int i = 0; i < n; ++i) {
        const ContactFrame::Contact &c = sorted[i];
        if (std::hypot(c.x - state.previous[i].x, c.y - state.previous[i].y) > LargestJump)
            return latch(state);
        // Travel is measured from the origin, whereas the jump test above uses the previous frame.
        x.add(i, c.x - state.origin[i].x);
        y.add(i, c.y - state.origin[i].y);
        state.previous[i] = c;
    }
    state.lastTime = frame.timestamp;
    ++state.samples;
    const double meanX = x.sum / n;
    const double meanY = y.sum / n;
    if (verticalOnly && std::fabs(meanX) > LargestSideways)
        return latch(state);

    // Equal travel on both axes counts as vertical.
    const bool vertical = verticalOnly || std::fabs(meanY) >= std::fabs(meanX);
    const double meanPrimary = vertical ? meanY : meanX;
    if (!fires(vertical ? y : x, meanPrimary, vertical ? meanX : meanY, state.samples, elapsed))
        return 0;
    if (dx)
        *dx = meanX;
    if (dy)
        *dy = meanY;
    // Only the latch is wanted here; its 0 is discarded and the signed finger count returned.
    latch(state);
    return meanPrimary > 0 ? n : -n;
}
