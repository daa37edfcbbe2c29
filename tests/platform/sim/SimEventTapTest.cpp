/*
 * Checks how the simulated event stream passes injected events through taps: which tap is asked,
 * what a tap can swallow, and when a tap counts as enabled. A tap is built in steps (port, run
 * loop source, main loop, enabling), and its callback writes into a vector owned by the test. The
 * other tests cover the state kept beside the taps: held modifiers and buttons, the time since the
 * last key down, and the record of moments without an enabled tap.
 */
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "support/LYTestFixture.h"

#include <limits>
#include <vector>

namespace {

class SimEventTapTest : public LYTestFixture {
  protected:
    // Owns both halves of a tap, so assigning {} releases it in the middle of a test. That
    // assignment lets go of the port first, while plain destruction starts with the source, the
    // member declared last.
    struct Tap {
        std::unique_ptr<LYEventTapPort> port;
        std::unique_ptr<LYEventTapSource> source;
    };

    // An enabled tap on the main loop that records what it saw and swallows
    // the key codes in `swallow`.
    Tap makeTap(std::vector<quint32> *seen, std::vector<quint16> swallow = {},
                quint64 mask = LYEventMaskBit(LYEventKeyDown) | LYEventMaskBit(LYEventKeyUp)) {
        Tap tap;
        tap.port = sim.createTap(
            LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert, LYEventTapOptions::Default, mask,
            [seen, swallow](quint32 type, const InputEvent *event) -> const InputEvent * {
                // Recorded before the swallow check, so a swallowed event still counts as seen by
                // this tap.
                seen->push_back(type);
                for (quint16 key : swallow)
                    if (event->keyCode == key)
                        return nullptr;
                return event;
            });
        tap.source = tap.port->createRunLoopSource(0);
        tap.source->addToMainLoop();
        tap.port->setEnabled(true);
        return tap;
    }

    SimEventTap sim;
};

TEST_F(SimEventTapTest, NewestTapDecidesFirstAndASwallowedEventStopsThere) {
    std::vector<quint32> older, newer;
    Tap first = makeTap(&older);
    // Created last, this tap is asked first. Key 18 ends here and leaves the older list empty; key
    // 19 goes on to the older tap and is the one event recorded as delivered.
    Tap second = makeTap(&newer, {18});
    const auto delivered = sim.recordDelivered();

    EXPECT_FALSE(sim.inject(SimKeyDown(18)));
    EXPECT_EQ(newer.size(), 1u);
    EXPECT_TRUE(older.empty());

    auto passed = sim.inject(SimKeyDown(19));
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->keyCode, 19);
    EXPECT_EQ(older.size(), 1u);
    EXPECT_EQ(delivered->size(), 1);
}

TEST_F(SimEventTapTest, OnlyTypesOfTheMaskReachATap) {
    std::vector<quint32> seen;
    Tap tap = makeTap(&seen, {}, LYEventMaskBit(LYEventLeftMouseDown));
    sim.inject(SimKeyDown(0));
    sim.inject(SimMouse(LYEventLeftMouseDown));
    EXPECT_EQ(seen, std::vector<quint32>{LYEventLeftMouseDown});
}

TEST_F(SimEventTapTest, DisabledTapGetsTheNoticeAndNoMoreEvents) {
    std::vector<quint32> seen;
    Tap tap = makeTap(&seen);
    // The notice reaches the callback although its type is not in the tap's mask, which names key
    // down and key up.
    sim.disableTapsByTimeout();
    EXPECT_EQ(seen, std::vector<quint32>{LYEventTapDisabledByTimeout});
    EXPECT_FALSE(tap.port->isEnabled());
    sim.inject(SimKeyDown(0));
    EXPECT_EQ(seen.size(), 1u);
    // Counts the key injected after the tap was disabled, which found no enabled tap.
    EXPECT_EQ(sim.injectionsWithoutTap(), 1);
}

TEST_F(SimEventTapTest, ATapNeedsItsSourceOnTheLoopAndAValidPort) {
    std::vector<quint32> seen;
    Tap tap = makeTap(&seen);
    tap.source->removeFromMainLoop();
    EXPECT_EQ(sim.enabledTapCount(), 0);
    tap.source->addToMainLoop();
    EXPECT_EQ(sim.enabledTapCount(), 1);
    sim.killPorts();
    EXPECT_FALSE(tap.port->isValid());
    // Enabling does not revive a dead port: the count stays at 0.
    tap.port->setEnabled(true);
    EXPECT_EQ(sim.enabledTapCount(), 0);
}

// Both swaps take place without advancing the clock, so the gap must be found from the order of
// changes and not from a length of time.
TEST_F(SimEventTapTest, CoverageSeesAGapWithinOneInstant) {
    std::vector<quint32> seen;
    Tap old = makeTap(&seen);
    const auto mark = sim.mark();

    // New tap first, then the old one goes: no gap.
    Tap replacement = makeTap(&seen);
    old = {};
    EXPECT_TRUE(sim.enabledTapThroughout(mark));

    // Old one first, then a new one, at the same virtual time: a gap.
    const auto second = sim.mark();
    // The old tap is already gone, so from here until the next makeTap there is no enabled tap.
    // That is the one gap after the second mark.
    replacement = {};
    Tap again = makeTap(&seen);
    EXPECT_FALSE(sim.enabledTapThroughout(second));
    EXPECT_EQ(sim.gapsSince(second).size(), 1);
    // Three taps were made and two released, which leaves the last one.
    EXPECT_EQ(sim.unreleasedTapCount(), 1);
}

TEST_F(SimEventTapTest, KeyboardEventsSetTheHeldModifiers) {
    sim.inject(SimFlagsChanged(LYEventFlagControl | LYEventFlagOption));
    EXPECT_EQ(sim.combinedSessionFlags(), LYEventFlagControl | LYEventFlagOption);
    sim.inject(SimFlagsChanged(0));
    EXPECT_EQ(sim.combinedSessionFlags(), 0u);
}

// The session's state changes as an event enters the stream, whatever the taps do with it.
TEST_F(SimEventTapTest, ButtonsAreHeldBetweenDownAndUpAndKeyDownsAreTimed) {
    EXPECT_FALSE(sim.mouseButtonDown(0));
    // Before the first key down the time is infinite, so a test for a recent key press fails
    // without a special case.
    EXPECT_EQ(sim.secondsSinceLastKeyDown(), std::numeric_limits<double>::infinity());
    std::vector<quint32> seen;
    Tap swallowing = makeTap(&seen, {7});
    // Right goes down before left, and letting go of left leaves right held: button 0 is left,
    // button 1 is right, and each has its own state.
    sim.inject(SimMouse(LYEventRightMouseDown, QPointF(5, 5)));
    sim.inject(SimMouse(LYEventLeftMouseDown, QPointF(5, 5)));
    EXPECT_TRUE(sim.mouseButtonDown(0));
    EXPECT_TRUE(sim.mouseButtonDown(1));
    sim.inject(SimMouse(LYEventLeftMouseUp, QPointF(5, 5)));
    EXPECT_FALSE(sim.mouseButtonDown(0));
    EXPECT_TRUE(sim.mouseButtonDown(1));

    // The tap swallows key 7, yet the key down is still timed: 1.5 seconds later the answer is
    // 1.5.
    EXPECT_FALSE(sim.inject(SimKeyDown(7)));
    dispatch().advance(1.5);
    EXPECT_DOUBLE_EQ(sim.secondsSinceLastKeyDown(), 1.5);
    sim.inject(SimKeyUp(8));
    EXPECT_DOUBLE_EQ(sim.secondsSinceLastKeyDown(), 1.5) << "a key up is no key down";
}

TEST_F(SimEventTapTest, RefusedCreationGivesNoTap) {
    sim.setCreationRefused(true);
    EXPECT_FALSE(sim.createTap(LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert,
                               LYEventTapOptions::Default, 0, {}));
}

} // namespace
