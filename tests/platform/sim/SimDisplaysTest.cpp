/*
 * Adds, mirrors, rotates, reconfigures and unplugs simulated displays, and checks the geometry
 * that the display service reports and where windows and Spaces end up. Most tests use the
 * fixture's desktop, whose main display comes from the base class; the unplugging tests build a
 * desktop of their own for each case. Change notifications arrive on a later main turn, so a test
 * that counts them runs the queue until idle before it resets the counter and again before it
 * reads it.
 */
#include "SimDesktopTest.h"

#include "base/LYNotificationCenter.h"
#include "platform/sim/SimSpaces.h"

namespace {

class SimDisplaysTest : public SimDesktopTest {
  protected:
    SimDisplaysTest() {
        LYNotificationCenter::defaultCenter().addObserver(LYScreenParametersDidChangeNotification, nullptr,
                                                          [this](const LYNotification &) { ++changes; });
    }

    int changes = 0;
};

TEST_F(SimDisplaysTest, ScreensFlipAroundTheMainDisplayAndLeaveMirrorsOut) {
    const quint32 left = desktop().addDisplay({.bounds = QRectF(-1920, -200, 1920, 1080), .name = "Studio"});
    const quint32 mirror = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .hasUUID = false});
    desktop().mirrorDisplay(mirror, mainDisplay);

    QList<quint32> active;
    ASSERT_EQ(displays().activeDisplayList(&active), LYDisplayErrorSuccess);
    // The active list includes the mirror, while the screens below leave it out: three displays,
    // but two screens.
    EXPECT_EQ(active, (QList<quint32>{mainDisplay, left, mirror}));
    EXPECT_TRUE(displays().isInMirrorSet(mainDisplay));
    EXPECT_TRUE(displays().isInMirrorSet(mirror));
    EXPECT_FALSE(displays().isInMirrorSet(left));
    EXPECT_EQ(displays().mirrorsDisplay(mirror), mainDisplay);
    EXPECT_TRUE(displays().uuid(mirror).isNull());
    EXPECT_EQ(displays().uuid(left), displays().uuid(left).toUpper());

    const QList<LYScreen> screens = displays().screens();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].number.toUInt(), mainDisplay);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1512, 982));
    // Screen frames count upwards from the bottom, so the menu bar's 25 points come off the height
    // (982 - 25 = 957) and the origin stays at 0.
    EXPECT_EQ(screens[0].visibleFrame, QRectF(0, 0, 1512, 957)); // below the menu bar
    EXPECT_EQ(screens[1].frame, QRectF(-1920, 102, 1920, 1080)); // 982 - (-200 + 1080)
    EXPECT_EQ(screens[1].localizedName, "Studio");
}

TEST_F(SimDisplaysTest, MainDisplayAlwaysSitsAtTheGlobalOrigin) {
    const quint32 right = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
    // Delivers the notification for the display just added, so that the counter sees only what
    // follows.
    dispatch().runUntilIdle();
    changes = 0;
    desktop().setMainDisplay(right);
    EXPECT_EQ(displays().mainDisplay(), right);
    EXPECT_EQ(displays().bounds(right), QRectF(0, 0, 1920, 1080));
    // The whole arrangement shifts by -1512, the old origin of the new main display, so the
    // displays keep their places relative to each other.
    EXPECT_EQ(displays().bounds(mainDisplay), QRectF(-1512, 0, 1512, 982));

    desktop().rotateDisplay(right, 90);
    // A quarter turn swaps width and height: 1920 x 1080 becomes 1080 x 1920.
    EXPECT_EQ(displays().bounds(right).size(), QSizeF(1080, 1920));
    EXPECT_EQ(displays().rotation(right), 90);
    dispatch().runUntilIdle();
    // One for the new main display and one for the rotation; they are not merged although both are
    // delivered in the same run.
    EXPECT_EQ(changes, 2);
}

TEST_F(SimDisplaysTest, CompletedConfigurationMovesDisplaysAndTellsMain) {
    const quint32 right = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
    dispatch().runUntilIdle();
    changes = 0;

    quint64 transaction = 0;
    ASSERT_EQ(displays().beginConfiguration(&transaction), LYDisplayErrorSuccess);
    ASSERT_EQ(displays().configureOrigin(transaction, right, -1920, 100), LYDisplayErrorSuccess);
    EXPECT_EQ(displays().bounds(right).topLeft(), QPointF(1512, 0)); // nothing moves before completion
    ASSERT_EQ(displays().completeConfiguration(transaction, LYDisplayConfigureScope::ForSession),
              LYDisplayErrorSuccess);
    EXPECT_EQ(displays().bounds(right).topLeft(), QPointF(-1920, 100));
    // The displays have already moved, but observers hear of it only on a later main turn.
    EXPECT_EQ(changes, 0);
    dispatch().runUntilIdle();
    EXPECT_EQ(changes, 1);

    // A finished transaction cannot be used again.
    EXPECT_EQ(displays().configureOrigin(transaction, right, 0, 0), LYDisplayErrorIllegalArgument);
}

// As on a Mac, unplugging a display leaves no window off every display: its
// windows gather inside the main display's visible frame, at their place there
// where they fit, and when the main display goes, the origin moves to the new
// one and the other windows keep their places on their displays.
TEST_F(SimDisplaysTest, UnpluggedDisplaysWindowsGatherInsideTheMainDisplaysVisibleFrame) {
    struct Case {
        const char *name;
        bool unplugMain;
        QRectF kept, near, edge, large; // where each window ends
    };
    // The edge window sits at 3000 - 1512 = 1488 on the side display. When that display goes, it
    // is pushed back to 1512 - 400 = 1112 and 982 - 300 = 682 to fit; when the main one goes, it
    // simply stays at (1488, 700). The large window shrinks to 1512 x 957 in the first case and
    // keeps its size in the second.
    const Case cases[] = {
        {"the side display",
         false,
         {100, 100, 600, 400},
         {100, 125, 600, 400},
         {1112, 682, 400, 300},
         {0, 25, 1512, 957}},
        {"the main display",
         true,
         {100, 100, 600, 400},
         {100, 125, 600, 400},
         {1488, 700, 400, 300},
         {0, 25, 1920, 1055}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case unplugs a display, so it gets a desktop of its own instead of the fixture's.
        SimDesktop world;
        const quint32 main = world.addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        const quint32 side = world.addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
        SimApplication &app = world.launchApplication({.bundleID = "com.example.Editor", .name = "Editor"});
        SimWindow &kept = app.addWindow({.frame = QRectF(100, 100, 600, 400)});
        SimWindow &near = app.addWindow({.frame = QRectF(1612, 125, 600, 400)});
        SimWindow &edge = app.addWindow({.frame = QRectF(3000, 700, 400, 300)});
        SimWindow &large = app.addWindow({.frame = QRectF(1512, 25, 1920, 1055)});

        world.removeDisplay(c.unplugMain ? main : side);
        EXPECT_EQ(kept.frame(), c.kept);
        EXPECT_EQ(near.frame(), c.near);
        EXPECT_EQ(edge.frame(), c.edge);
        EXPECT_EQ(large.frame(), c.large);
    }
}

// A full-screen window whose display goes stays full screen, as on a Mac:
// its Space moves to the main display, which it fills. Whichever display
// goes, the frame it returns to lands where the other windows went, in the
// current Space of its display.
TEST_F(SimDisplaysTest, AFullScreenWindowKeepsItsOwnSpaceAndItsWayBackWhenADisplayGoes) {
    struct Case {
        const char *name;
        bool unplugMain, onMain;
        QRectF filled; // the display that stays
    };
    const Case cases[] = {
        {"on the side display that goes", false, false, {0, 0, 1512, 982}},
        {"on the side display when the main one goes", true, false, {0, 0, 1920, 1080}},
        {"on the main display that goes", true, true, {0, 0, 1920, 1080}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop world;
        const quint32 main = world.addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        const quint32 side = world.addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
        SimApplication &app = world.launchApplication({.bundleID = "com.example.Player", .name = "Player"});
        // Either start is the point (100, 125) on the window's own display, as 1612 - 1512 = 100,
        // so one return frame serves all three cases.
        SimWindow &movie = app.addWindow({.frame = QRectF(c.onMain ? 100 : 1612, 125, 600, 400)});
        movie.setFullScreen(true);

        world.removeDisplay(c.unplugMain ? main : side);
        const quint32 staying = c.unplugMain ? side : main;
        const quint64 own = world.spaces().spaceOf(movie.number());
        EXPECT_TRUE(movie.isFullScreen());
        EXPECT_TRUE(world.spaces().isFullScreen(own));
        EXPECT_EQ(world.spaces().displayOf(own), staying);
        // Full screen covers the whole display, including the strip of the menu bar that the
        // visible frame leaves out.
        EXPECT_EQ(movie.frame(), c.filled);

        movie.setFullScreen(false);
        EXPECT_EQ(movie.frame(), QRectF(100, 125, 600, 400));
        // The window's own Space was only for full screen; on leaving it, the window joins the
        // Space now showing on the display that stays.
        EXPECT_EQ(world.spaces().spaceOf(movie.number()), world.spaces().current(staying));
    }
}

TEST_F(SimDisplaysTest, RefusedStepsFailWithTheirErrorNumberAndChangeNothing) {
    const quint32 right = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
    struct Case {
        SimDisplayStep step;
        int error;
    };
    for (const Case &c : {Case{SimDisplayStep::Begin, LYDisplayErrorIllegalArgument},
                          Case{SimDisplayStep::ConfigureOrigin, LYDisplayErrorCannotComplete},
                          Case{SimDisplayStep::Complete, LYDisplayErrorFailure}}) {
        desktop().failDisplayConfiguration(c.step, c.error);
        // Starts at 0 so that the cancel below runs only if a transaction was handed out before a
        // step failed.
        quint64 transaction = 0;
        int error = displays().beginConfiguration(&transaction);
        if (!error)
            error = displays().configureOrigin(transaction, right, -1920, 0);
        if (!error)
            error = displays().completeConfiguration(transaction, LYDisplayConfigureScope::ForSession);
        else if (transaction)
            displays().cancelConfiguration(transaction);
        EXPECT_EQ(error, c.error);
        // Clears the failure just set; otherwise a failing begin would also stop the next case
        // before it reached its own step.
        desktop().failDisplayConfiguration(c.step, 0);
    }
    EXPECT_EQ(displays().bounds(right).topLeft(), QPointF(1512, 0));
    EXPECT_EQ(desktop().completedDisplayConfigurations(), 0);

    desktop().failActiveDisplayList(LYDisplayErrorCannotComplete);
    // Starts with an entry, so that an empty list afterwards shows that the failed call cleared
    // it.
    QList<quint32> active{42};
    EXPECT_EQ(displays().activeDisplayList(&active), LYDisplayErrorCannotComplete);
    EXPECT_TRUE(active.isEmpty());
}

} // namespace
