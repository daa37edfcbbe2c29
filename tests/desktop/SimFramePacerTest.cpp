#include "desktop/SimFramePacer.h"

#include "base/LYManualDispatch.h"

#include <gtest/gtest.h>

namespace {

// An event script's changes come one a main turn: a burst of them is drawn
// once a frame, with its last change always, and a change after a quiet
// frame at once.
TEST(SimFramePacerTest, ABurstIsDrawnOnceAFrameWithItsLastChange) {
    LYManualDispatch dispatch;
    int version = 0, drawn = 0, drawings = 0;
    SimFramePacer pacer([&] {
        drawn = version;
        ++drawings;
    });
    const auto change = [&] {
        ++version;
        pacer.changed();
    };

    change();
    EXPECT_EQ(drawings, 1) << "the first change at once";

    // A change a millisecond for a tenth of a second: six frames.
    for (int i = 0; i < 100; ++i) {
        change();
        dispatch.advance(0.001);
    }
    EXPECT_GE(drawings, 1 + 5);
    EXPECT_LE(drawings, 1 + 7);
    dispatch.advance(SimFramePacer::kFrame);
    EXPECT_EQ(drawn, version) << "the last change";

    const int settled = drawings;
    dispatch.advance(1);
    EXPECT_EQ(drawings, settled) << "no change, no drawing";
    change();
    EXPECT_EQ(drawings, settled + 1);
    EXPECT_EQ(drawn, version) << "after a quiet frame, at once";
}

} // namespace
