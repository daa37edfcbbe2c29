#include "focus/FDMissionControl.h"
#include "focus/FocusWorld.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimSession.h"

namespace {

using State = FDPlanRecorder::State;
const QString Paused = QStringLiteral("锁屏或休眠期间已撤下遮罩");
const QString InMissionControl = QStringLiteral("调度中心中已暂停专注遮罩");

// The dimmer started on the two-display world.
class SessionPausesTest : public FocusWorld {
  protected:
    SimSession &session() { return desktop().session(); }
};

// A lock notice hides at once; for half a second a session description that
// still reads unlocked does not bring the panels back; after that it
// decides, with or without an unlock notice, and never against itself.
TEST_F(SessionPausesTest, ALockHidesAtOnceAndTheSessionDecidesHalfASecondLater) {
    started();
    desktop().lockScreen();
    session().unlockScreen(); // the description lags behind the notice
    dispatch().runUntilIdle();
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_EQ(suspensions, 1);
    EXPECT_EQ(lines.last(), Paused);
    EXPECT_FALSE(dimmer->windowEvents()->active()) << "events stop with the session";
    after(0.3);
    EXPECT_EQ(recorder->state(), State::Hidden) << "0.3 s after the notice";
    after(0.5);
    EXPECT_EQ(recorder->state(), State::Shown) << "the missed unlock is made up for";
    EXPECT_TRUE(dimmer->windowEvents()->active());
    EXPECT_EQ(lines.last(), FocusShownText);

    // An unlock notice while the session still reads locked changes nothing.
    desktop().lockScreen();
    after(1);
    dimmer->screenLockChanged(false);
    after(2);
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_TRUE(dimmer->isPresentationSuspended());
    session().unlockScreen();
    after(1);
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(suspensions, 2);
}

// Sleep hides at once and holds whatever the session reads; a wake notice
// releases the latch, and the session is still asked before anything shows.
// With the wake notice lost, the first reconciliation more than 5 s (of the
// clock that runs through suspend) after the last brings it back, unless
// the session is locked.
TEST_F(SessionPausesTest, SleepHoldsUntilWakeOrALongGapWithAUsableSession) {
    started();
    desktop().sleep();
    dispatch().runUntilIdle();
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_TRUE(dimmer->sleeping());
    after(3);
    EXPECT_EQ(recorder->state(), State::Hidden) << "a usable session from before the sleep";
    session().lockScreen();
    desktop().wake();
    after(1);
    EXPECT_FALSE(dimmer->sleeping());
    EXPECT_EQ(recorder->state(), State::Hidden) << "locked on waking";
    session().unlockScreen();
    after(1);
    EXPECT_EQ(recorder->state(), State::Shown);

    // The wake notice is lost.
    desktop().sleep();
    dispatch().runUntilIdle();
    dispatch().sleepMachine(60);
    session().lockScreen();
    after(10);
    EXPECT_TRUE(dimmer->sleeping()) << "still locked: the gap does not count";
    EXPECT_EQ(recorder->state(), State::Hidden);
    dispatch().sleepMachine(60);
    session().unlockScreen();
    after(0.5);
    EXPECT_FALSE(dimmer->sleeping());
    after(1);
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(suspensions, 2) << "once per loss";
}

// Will-sleep drops the fast second a wake has just opened: paused, the
// timer runs at 0.5 s. Another user on the console pauses too.
TEST_F(SessionPausesTest, WillSleepEndsTheFastResumeAndAnotherUserPauses) {
    started();
    desktop().wake();
    desktop().sleep();
    dispatch().runUntilIdle();
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDSteadyInterval);

    desktop().wake();
    after(1.5);
    ASSERT_EQ(recorder->state(), State::Shown);
    session().switchToOtherUser();
    after(0.5);
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_EQ(lines.last(), Paused);
    session().returnToConsole();
    after(1);
    EXPECT_EQ(recorder->state(), State::Shown);
}

// Window-server rows as the Mission Control test sees them, on a display of
// 1920 by 1080 and a secondary one to its left with negative coordinates.
TEST(FocusMissionControlSurface, OnlyTheDockAndTheWindowManagerCoveringADisplayCount) {
    const QList<QRectF> displays{QRectF(0, 0, 1920, 1080), QRectF(-1512, 98, 1512, 982)};
    const QHash<qint32, QString> bundles{
        {1, "com.apple.dock"}, {2, "com.apple.WindowManager"}, {3, "com.other"}};
    auto row = [](qint32 pid, int layer, QRectF frame, double alpha = 1) {
        return QVariantMap{{LYWindowOwnerPIDKey, pid},
                           {LYWindowLayerKey, layer},
                           {LYWindowAlphaKey, alpha},
                           {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, frame.x()},
                                                           {LYWindowBoundsYKey, frame.y()},
                                                           {LYWindowBoundsWidthKey, frame.width()},
                                                           {LYWindowBoundsHeightKey, frame.height()}}}};
    };
    struct Case {
        const char *name;
        QVariantMap row;
        bool surface;
    } const cases[] = {
        {"the Dock at 18 over 80 % both ways", row(1, 18, QRectF(100, 100, 1536, 864)), true},
        {"the window manager at 19 on the left display", row(2, 19, QRectF(-1512, 98, 1512, 982)), true},
        {"79 % of the width", row(1, 18, QRectF(0, 0, 1516, 1080)), false},
        {"another application at 18", row(3, 18, QRectF(0, 0, 1920, 1080)), false},
        {"the Dock at 19", row(1, 19, QRectF(0, 0, 1920, 1080)), false},
        {"the Dock's full-screen window at 20", row(1, 20, QRectF(0, 0, 1920, 1080)), false},
        {"the window manager at the desktop layer", row(2, -2147483624, QRectF(0, 0, 1920, 1080)), false},
        {"a 200 by 80 surface", row(2, 19, QRectF(10, 10, 200, 80)), false},
        {"alpha 0", row(2, 19, QRectF(0, 0, 1920, 1080), 0), false},
    };
    for (const Case &c : cases) {
        QList<qint32> asked;
        const bool surface = FDMissionControlSurface({c.row}, displays, [&](qint32 pid) {
            asked.append(pid);
            return bundles.value(pid);
        });
        EXPECT_EQ(surface, c.surface) << c.name;
        const bool covering = c.row.value(LYWindowAlphaKey).toDouble() > 0.01 &&
                              (c.row.value(LYWindowLayerKey) == 18 || c.row.value(LYWindowLayerKey) == 19) &&
                              QString(c.name) != "79 % of the width" &&
                              QString(c.name) != "a 200 by 80 surface";
        EXPECT_EQ(asked.size(), covering ? 1 : 0) << c.name << ": the owner is asked only for candidates";
    }
}

// Mission Control hides everything at once and cancels the overlays once;
// while it stays, ticks change nothing and reads in flight are refused;
// when it goes, reading resumes.
TEST_F(SessionPausesTest, MissionControlSuspendsOnceAndResumesWhenItGoes) {
    started();
    dimmer->windowGeometryDidChange(); // a read in flight
    SimWindow &surface = showMissionControl();
    after(0.1);
    EXPECT_TRUE(dimmer->missionControlShowing());
    EXPECT_TRUE(dimmer->isPresentationSuspended());
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_EQ(lines.last(), InMissionControl);
    EXPECT_EQ(suspensions, 1);
    const int renders = recorder->renders();
    const quint64 generation = dimmer->generation();
    after(2);
    EXPECT_EQ(recorder->renders(), renders) << "the read in flight was refused";
    EXPECT_EQ(dimmer->generation(), generation) << "staying in Mission Control churns nothing";
    EXPECT_EQ(suspensions, 1);

    surface.close();
    after(1.5);
    EXPECT_FALSE(dimmer->missionControlShowing());
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(lines.last(), FocusShownText);
}

} // namespace
