/*
 * Checks how the owner of an event tap creates, re-enables, replaces and removes it, against a
 * simulated system that can refuse steps or break the tap. The simulation's counts of created and
 * unreleased taps show whether a tap was reused or leaked.
 */
#include "input/LYEventTapOwner.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "support/LYTestFixture.h"

namespace {

class EventTapOwnerTest : public LYTestFixture {
  protected:
    // Declared before the owner, which is built on it and destroyed first, so the simulation
    // outlives any tap still held.
    SimEventTap sim;
    int seen = 0;
    LYEventTapOwner owner{sim, [this](quint32, const InputEvent *event) {
                              ++seen;
                              return event;
                          }};
};

TEST_F(EventTapOwnerTest, MaskHoldsClicksKeysAndScrollButNoMotion) {
    owner.ensure();
    ASSERT_TRUE(owner.ready());
    for (quint32 type : {LYEventLeftMouseDown, LYEventLeftMouseUp, LYEventRightMouseDown, LYEventRightMouseUp,
                         LYEventOtherMouseDown, LYEventOtherMouseUp, LYEventScrollWheel, LYEventKeyDown,
                         LYEventKeyUp, LYEventFlagsChanged})
        sim.inject(type == LYEventScrollWheel ? SimScroll(1) : SimMouse(type));
    // Ten types are injected and each must arrive once; a type absent from the mask would leave
    // the count short.
    EXPECT_EQ(seen, 10);
    for (quint32 motion : {5u, 6u, 7u, 27u}) // moved, left/right/other dragged
        EXPECT_FALSE(LYEventTapOwner::EventMask & LYEventMaskBit(motion)) << motion;
}

// A tap that was merely disabled is switched on again, so the created count stays 1. A dead port
// needs a second tap, and the first must be released: two created, one unreleased.
TEST_F(EventTapOwnerTest, EnsureEnablesAgainOrBuildsAfresh) {
    owner.ensure();
    sim.disableTapsByTimeout();
    owner.ensure();
    EXPECT_TRUE(owner.ready());
    EXPECT_EQ(sim.tapsCreated(), 1);

    sim.killPorts();
    owner.ensure();
    EXPECT_TRUE(owner.ready());
    EXPECT_EQ(sim.tapsCreated(), 2);
    EXPECT_EQ(sim.unreleasedTapCount(), 1);
}

TEST_F(EventTapOwnerTest, ATapThatCannotBeEnabledOrGetASourceIsNotKept) {
    sim.setSourceCreationRefused(true);
    owner.ensure();
    EXPECT_FALSE(owner.exists());
    EXPECT_EQ(sim.unreleasedTapCount(), 0);

    sim.setSourceCreationRefused(false);
    sim.setEnablingRefused(true);
    owner.ensure();
    // The second attempt shows that failed retries do not pile up taps.
    owner.ensure();
    EXPECT_FALSE(owner.ready());
    EXPECT_EQ(sim.unreleasedTapCount(), 1);
}

TEST_F(EventTapOwnerTest, FailedReplacementKeepsTheOldTap) {
    owner.ensure();
    sim.setEnablingRefused(true);
    EXPECT_FALSE(owner.replace());
    EXPECT_TRUE(owner.ready());
    EXPECT_EQ(sim.unreleasedTapCount(), 1);
    sim.setEnablingRefused(false);
    const auto mark = sim.mark();
    EXPECT_TRUE(owner.replace());
    // An enabled tap must exist at each moment since the mark, so the new one has to work before
    // the old one goes; otherwise events in the gap would be missed.
    EXPECT_TRUE(sim.enabledTapThroughout(mark));
    owner.remove();
    EXPECT_EQ(sim.unreleasedTapCount(), 0);
}

} // namespace
