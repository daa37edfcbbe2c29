/*
 * Runs hand-written touch sequences through the swipe detection and compares what fires with what
 * is expected. Each sequence is turned frame by frame into raw driver records, read back as a
 * ContactFrame and given to two detectors with separate states, one for vertical swipes and one
 * for four directions. Results are signed finger counts: 3 is three fingers up or right, -3 three
 * fingers down or left. An empty frame marks the end of a touch, so a sequence with two touches
 * needs one between them. The last test checks the record reading by itself.
 */
#include "input/ContactFrame.h"
#include "input/SwipeDetectorState.h"
#include "support/LYSwipeFrames.h"

#include <QByteArray>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

ContactFrame read(const LYSwipeFrame &frame) {
    // The bytes stay in a local variable because read gets a bare pointer into them; a temporary
    // would be gone before the call.
    const QByteArray records = SimTrackpad::records(frame.contacts);
    return ContactFrame::read(reinterpret_cast<const unsigned char *>(records.constData()),
                              int(frame.contacts.size()), frame.timestamp);
}

struct Fired {
    std::vector<int> vertical; // three or four fingers, up or down only
    std::vector<int> fourWay;  // two or three fingers, any of four directions
    // NaN fails EXPECT_NEAR whatever the expected value, so a travel that was not reported cannot
    // pass for a travel of 0.
    double dx = NaN, dy = NaN; // of the last four-way swipe
};

// Both detectors of one device, fed every frame, as the gesture queue does.
Fired play(const LYSwipeFrames &frames) {
    // Fresh states for each sequence: one case cannot leave a half-finished touch to the next.
    // Within a sequence the states carry over from frame to frame, which is how a swipe builds up.
    SwipeDetectorState vertical, fourWay;
    Fired fired;
    for (const LYSwipeFrame &frame : frames) {
        const ContactFrame contacts = read(frame);
        // Zero means that nothing fired on this frame and is not recorded. The numbers 3 and 4
        // bound the finger count, and the flag limits this detector to up and down; the call below
        // takes 2 to 3 fingers in four directions.
        if (const int result = LYSwipeConsumeCore(vertical, contacts, 3, 4, true))
            fired.vertical.push_back(result);
        if (const int result = LYSwipeConsumeCore(fourWay, contacts, 2, 3, false, &fired.dx, &fired.dy))
            fired.fourWay.push_back(result);
    }
    return fired;
}

// The fingers with finger `which` replaced by `value`.
std::vector<SimContact> withFinger(std::vector<SimContact> fingers, int which, SimContact value) {
    // The index counts from 0 while the fingers' identifiers in the cases count from 1: index 2 is
    // the finger with identifier 3. It must lie within the list.
    fingers[which] = value;
    return fingers;
}

std::vector<SimContact> reversed(std::vector<SimContact> fingers) {
    std::reverse(fingers.begin(), fingers.end());
    return fingers;
}

struct SequenceCase {
    const char *name;
    LYSwipeFrames frames;
    std::vector<int> vertical;
    std::vector<int> fourWay;
};

} // namespace

TEST(SwipeDetector, FrameSequences) {
    // The touch goes on after firing at 0.18, with three fingers and then with two, to show that
    // neither the further travel nor the changed finger count fires again. The empty frame at
    // 100.30 ends it, so the swipe that the first case appends at 101 counts anew.
    const LYSwipeFrames firedTouch = {
        {100.00, LYFingers(3)},          {100.05, LYFingers(3, 0, 0.09)},
        {100.10, LYFingers(3, 0, 0.18)},                                  // fires
        {100.15, LYFingers(3, 0, 0.27)}, {100.20, LYFingers(2, 0, 0.36)}, // one finger lifted
        {100.25, LYFingers(2, 0, 0.45)}, {100.30, {}}};
    // The fingers swing by 0.003 to either side for 0.27 s: plenty of frames and time, but no
    // travel that adds up.
    LYSwipeFrames jitter;
    for (int i = 0; i < 10; ++i)
        jitter.push_back({100 + 0.03 * i, LYFingers(3, 0, i % 2 ? 0.003 : -0.003)});
    jitter.push_back({100.3, {}});

    // Several rows pass the distance test and must fail for another reason. The dragging finger
    // has moved 0.48 by 100.15, a mean of 0.16 over three fingers, yet two of them rest. The
    // lagging row ends at 0.085, 0.18 and 0.19, a mean just above 0.15, with one finger far
    // behind. The gap row pauses 0.30 s between 100.05 and 100.35. A fourth finger landing after
    // 0.03 s still makes a four-finger swipe; after 0.08 s it spoils the touch. Four fingers give
    // the four-way detector nothing.
    const std::vector<SequenceCase> cases = {
        {"three fingers up by 0.18 in 0.1 s fire once; after lifting, again",
         firedTouch + LYSwipe(3, 0, 0.18, 101),
         {3, 3},
         {3, 3}},
        {"four fingers down", LYSwipe(4, 0, -0.2), {-4}, {}},
        {"four fingers up", LYSwipe(4, 0, 0.2), {4}, {}},
        {"three fingers down", LYSwipe(3, 0, -0.2), {-3}, {-3}},
        {"two fingers up are no vertical gesture", LYSwipe(2, 0, 0.2), {}, {2}},
        {"three fingers right: the vertical detector gives up", LYSwipe(3, 0.2, 0), {}, {3}},
        {"two fingers left", LYSwipe(2, -0.2, 0), {}, {-2}},
        {"resting fingers", {{100, LYFingers(3)}, {100.1, LYFingers(3)}, {100.2, {}}}, {}, {}},
        {"jitter", jitter, {}, {}},
        {"travel below 0.15", LYSwipe(3, 0, 0.14), {}, {}},
        {"two frames only", LYSwipe(3, 0, 0.2, 100, 1), {}, {}},
        {"three frames within 0.06 s", LYSwipe(3, 0, 0.2, 100, 2, 0.03), {}, {}},
        {"slower than 0.9 s", LYSwipe(3, 0, 0.16, 100, 5, 0.2), {}, {}},
        {"a gap above 0.25 s",
         {{100, LYFingers(3)},
          {100.05, LYFingers(3, 0, 0.09)},
          {100.35, LYFingers(3, 0, 0.18)},
          {100.40, LYFingers(3, 0, 0.27)},
          {100.45, {}}},
         {},
         {}},
        {"diagonal", LYSwipe(3, 0.15, 0.15), {}, {}},
        {"three become four within 0.065 s",
         {{100, LYFingers(3)},
          {100.03, LYFingers(4)},
          {100.08, LYFingers(4, 0, 0.1)},
          {100.13, LYFingers(4, 0, 0.2)},
          {100.18, {}}},
         {4},
         {}},
        {"a finger joins later",
         {{100, LYFingers(3)},
          {100.05, LYFingers(3, 0, 0.05)},
          {100.08, LYFingers(4, 0, 0.1)},
          {100.13, LYFingers(4, 0, 0.2)},
          {100.18, LYFingers(4, 0, 0.3)},
          {100.23, {}}},
         {},
         {}},
        {"four fingers, one lifts, three move on",
         {{100, LYFingers(4)},
          {100.03, LYFingers(3)},
          {100.08, LYFingers(3, 0.1, 0)},
          {100.13, LYFingers(3, 0.2, 0)},
          {100.18, {}}},
         {},
         {}},
        {"a finger's identifier changes",
         {{100, LYFingers(3)},
          {100.05, LYFingers(3, 0, 0.09)},
          {100.10, withFinger(LYFingers(3, 0, 0.18), 2, {7, 0.5, 0.58})},
          {100.15, withFinger(LYFingers(3, 0, 0.27), 2, {7, 0.5, 0.67})},
          {100.20, {}}},
         {},
         {}},
        {"one finger drags while the others rest",
         {{100, LYFingers(3)},
          {100.05, withFinger(LYFingers(3), 2, {3, 0.5, 0.56})},
          {100.10, withFinger(LYFingers(3), 2, {3, 0.5, 0.72})},
          {100.15, withFinger(LYFingers(3), 2, {3, 0.5, 0.88})},
          {100.20, {}}},
         {},
         {}},
        {"one finger lags behind",
         {{100, LYFingers(3)},
          {100.05, {{1, 0.3, 0.4425}, {2, 0.4, 0.49}, {3, 0.5, 0.495}}},
          {100.10, {{1, 0.3, 0.485}, {2, 0.4, 0.58}, {3, 0.5, 0.59}}},
          {100.15, {}}},
         {},
         {}},
        {"uneven fingers",
         {{100, LYFingers(3)},
          {100.05, {{1, 0.3, 0.45}, {2, 0.4, 0.5}, {3, 0.5, 0.55}}},
          {100.10, {{1, 0.3, 0.5}, {2, 0.4, 0.6}, {3, 0.5, 0.7}}},
          {100.15, {}}},
         {},
         {}},
        {"a jump above 0.25", LYSwipe(3, 0, 0.6), {}, {}},
        {"a finger leaves the surface's range",
         {{100, LYFingers(3, 0, 0.45)},
          {100.05, LYFingers(3, 0, 0.54)},
          {100.10, LYFingers(3, 0, 0.63)},
          {100.15, {}}},
         {},
         {}},
        {"a coordinate that is not a number",
         {{100, LYFingers(3)},
          {100.05, LYFingers(3, 0, 0.09)},
          {100.10, withFinger(LYFingers(3, 0, 0.18), 0, {1, NaN, 0.58})},
          {100.15, LYFingers(3, 0, 0.27)},
          {100.20, {}}},
         {},
         {}},
        {"a timestamp that is not a number",
         {{100, LYFingers(3)},
          {100.05, LYFingers(3, 0, 0.09)},
          {NaN, LYFingers(3, 0, 0.18)},
          {100.15, LYFingers(3, 0, 0.27)},
          {100.20, {}}},
         {},
         {}},
        {"two contacts with one identifier",
         {{100, withFinger(LYFingers(3), 2, {2, 0.5, 0.4})},
          {100.05, withFinger(LYFingers(3, 0, 0.1), 2, {2, 0.5, 0.5})},
          {100.10, withFinger(LYFingers(3, 0, 0.2), 2, {2, 0.5, 0.6})},
          {100.15, {}}},
         {},
         {}},
        {"five fingers cancel the touch until all have left",
         LYSwipeFrames{{100, LYFingers(5)},
                       {100.03, LYFingers(4)},
                       {100.08, LYFingers(4, 0, 0.1)},
                       {100.13, LYFingers(4, 0, 0.2)},
                       {100.18, {}}} +
             LYSwipe(3, 0, 0.2, 101),
         {3},
         {3}},
        {"the driver's order of the contacts does not matter",
         {{100, LYFingers(3)},
          {100.05, reversed(LYFingers(3, 0, 0.1))},
          {100.10, reversed(LYFingers(3, 0, 0.2))},
          {100.15, {}}},
         {3},
         {3}},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Fired fired = play(c.frames);
        EXPECT_EQ(fired.vertical, c.vertical);
        EXPECT_EQ(fired.fourWay, c.fourWay);
    }
}

TEST(SwipeDetector, FourWaySwipesReportTheirMeanTravel) {
    // The sign follows the main axis: up and right are positive, down and left negative.
    // Multiplied by the finger count it gives the expected result, so two fingers left are -2.
    struct Direction {
        const char *name;
        double dx, dy;
        int sign;
    };
    for (const Direction &d : {Direction{"up", 0, 0.2, 1}, Direction{"down", 0, -0.2, -1},
                               Direction{"right", 0.2, 0, 1}, Direction{"left", -0.2, 0, -1}}) {
        for (const int fingers : {2, 3}) {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(fingers));
            const Fired fired = play(LYSwipe(fingers, d.dx, d.dy));
            // Comparing the whole list also proves that the swipe fired once and not on several
            // frames.
            EXPECT_EQ(fired.fourWay, std::vector<int>{d.sign * fingers});
            EXPECT_NEAR(fired.dx, d.dx, 1e-6);
            EXPECT_NEAR(fired.dy, d.dy, 1e-6);
        }
    }

    // Fingers that move alike but not the same: the mean of each axis.
    const Fired fired = play({{100, LYFingers(2)},
                              {100.05, {{1, 0.4, 0.41}, {2, 0.52, 0.42}}},
                              {100.10, {{1, 0.5, 0.42}, {2, 0.64, 0.44}}},
                              {100.15, {}}});
    EXPECT_EQ(fired.fourWay, std::vector<int>{2});
    // The fingers start at (0.3, 0.4) and (0.4, 0.4). They travel 0.20 and 0.24 across, mean 0.22,
    // and 0.02 and 0.04 up, mean 0.03.
    EXPECT_NEAR(fired.dx, 0.22, 1e-6);
    EXPECT_NEAR(fired.dy, 0.03, 1e-6);
}

TEST(ContactFrame, KeepsTouchingContactsAndFlagsFramesItCannotTrust) {
    // Identifiers run from 10 in list order while the position stays the same, so the identifiers
    // that come out tell which records were kept.
    const auto contacts = [](std::initializer_list<qint32> states) {
        std::vector<SimContact> list;
        qint32 id = 10;
        for (const qint32 state : states)
            list.push_back({id++, 0.25, 0.75, state});
        return list;
    };
    struct Case {
        const char *name;
        std::vector<SimContact> records;
        bool overflow;
        std::vector<qint32> identifiers;
    };
    // Overflow has two causes. Five touching contacts exceed the four that are kept, so 15 is
    // dropped and the frame flagged; a fifth record that does not touch is harmless. And 33
    // records are flagged by their number alone, although none of them touches.
    const std::vector<Case> cases = {
        {"only states 3 and 4 touch", contacts({1, 3, 2, 4, 5, 6, 7}), false, {11, 13}},
        {"five touching: the first four", contacts({4, 4, 1, 4, 4, 4}), true, {10, 11, 13, 14}},
        {"four touching among five", contacts({4, 4, 1, 4, 4}), false, {10, 11, 13, 14}},
        {"32 records", std::vector<SimContact>(32, {1, 0.5, 0.5, 1}), false, {}},
        {"33 records", std::vector<SimContact>(33, {1, 0.5, 0.5, 1}), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContactFrame frame = read({42.5, c.records});
        EXPECT_EQ(frame.overflow, c.overflow);
        // Exact comparison works here: 42.5, 0.25 and 0.75 have exact binary forms, so no rounding
        // can creep in.
        EXPECT_EQ(frame.timestamp, 42.5);
        std::vector<qint32> identifiers;
        for (int i = 0; i < frame.touching; ++i) {
            identifiers.push_back(frame.contacts[i].identifier);
            EXPECT_EQ(frame.contacts[i].x, 0.25);
            EXPECT_EQ(frame.contacts[i].y, 0.75);
        }
        EXPECT_EQ(identifiers, c.identifiers);
    }

    // A null pointer is an error only when records were announced. With a count of 0 it is an
    // ordinary empty frame, the kind that ends a touch.
    EXPECT_TRUE(ContactFrame::read(nullptr, 2, 1).overflow);
    const ContactFrame none = ContactFrame::read(nullptr, 0, 1);
    EXPECT_FALSE(none.overflow);
    EXPECT_EQ(none.touching, 0);
}
