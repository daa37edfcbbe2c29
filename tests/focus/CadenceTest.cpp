/*
 * Checks how often the focus code wakes up and when a wake-up may skip its work. Pure functions
 * choose an interval from the current facts, place the first firing, and decide whether a tick can
 * do without a new read; these are tested with plain numbers. The maintenance tests then run the
 * timer that carries such a choice out, on a virtual clock, and follow its fire date as intervals
 * and deadlines change. Times are in seconds.
 */
#include "focus/FDCadence.h"
#include "focus/FDMaintenance.h"
#include "support/LYTestFixture.h"

namespace {

// Enabled, usable, a steady picture with working events and nothing going on.
FDCadenceFacts quiet() {
    // The read at 100 is what the deadline of 102 below is derived from; 0 in this field stands
    // for no read yet.
    return {.enabled = true, .usable = true, .reliable = true, .steady = true, .lastSnapshotAt = 100};
}

TEST(FocusCadence, FastWhileAnythingMovesSlowWhenSteadyOrPausedIdleWhenOff) {
    const auto with = [](auto change) {
        FDCadenceFacts facts = quiet();
        change(facts);
        return facts;
    };
    // The rows fix an order of precedence. Paused beats busy, so a fading panel on a paused,
    // disabled setup gets the slow interval; busy in turn beats disabled, so that a fade can
    // finish. A deadline is given only for a steady, usable picture that has been read, 100 + 2 =
    // 102.
    const struct {
        const char *name;
        FDCadenceFacts facts;
        FDCadence cadence;
    } cases[] = {
        {"steady with working events: re-read within 2 s", quiet(), {kFDSteadyInterval, 102}},
        {"no read yet", with([](auto &f) { f.lastSnapshotAt = 0; }), {kFDSteadyInterval, std::nullopt}},
        {"busy", with([](auto &f) { f.busy = true; }), {kFDFastInterval, std::nullopt}},
        {"hot", with([](auto &f) { f.hot = true; }), {kFDFastInterval, std::nullopt}},
        {"events not reliable", with([](auto &f) { f.reliable = false; }), {kFDFastInterval, std::nullopt}},
        {"no steady picture", with([](auto &f) { f.steady = false; }), {kFDFastInterval, std::nullopt}},
        {"paused",
         with([](auto &f) { f.usable = false, f.steady = false; }),
         {kFDSteadyInterval, std::nullopt}},
        {"paused while steady", with([](auto &f) { f.usable = false; }), {kFDSteadyInterval, std::nullopt}},
        {"disabled and idle", with([](auto &f) { f.enabled = false; }), {kFDIdleInterval, std::nullopt}},
        {"disabled but a panel still fades",
         with([](auto &f) { f.enabled = false, f.busy = true; }),
         {kFDFastInterval, std::nullopt}},
        {"disabled, fading and paused",
         with([](auto &f) { f.enabled = false, f.busy = true, f.usable = false; }),
         {kFDSteadyInterval, std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FDChooseCadence(c.facts), c.cadence) << c.name;
}

TEST(FocusCadence, SlowTimersKeepThePhaseOfTheStart) {
    // The fast interval ignores the phase and waits its full 0.15.
    EXPECT_DOUBLE_EQ(FDFirstFiring(0.15, 1003.07, 1000), 0.15);
    // Slow ones aim at the next multiple counted from the start: 3.2 s after it, the next multiple
    // of 0.5 is 3.5, so 0.3 remains. For 2.0 at 3.5 s it is 4.0, leaving 0.5. Exactly on a
    // multiple the wait is a whole interval, not 0.
    EXPECT_NEAR(FDFirstFiring(0.5, 1003.2, 1000), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(FDFirstFiring(2.0, 1003.5, 1000), 0.5);
    EXPECT_DOUBLE_EQ(FDFirstFiring(0.5, 1003.0, 1000), 0.5);
    EXPECT_DOUBLE_EQ(FDFirstFiring(0.5, 999, 1000), 0.5) << "a clock before the start counts as the start";
    // Only 0.0000001 s would be left here; the wait is raised to at least a millisecond.
    EXPECT_DOUBLE_EQ(FDFirstFiring(0.5, 1003.4999999, 1000), 0.001);
    // The slow timers may be late by a fifth of their interval, the fast one by a smaller share,
    // 0.02 instead of 0.03.
    EXPECT_DOUBLE_EQ(FDTimerTolerance(0.15), 0.02);
    EXPECT_DOUBLE_EQ(FDTimerTolerance(0.5), 0.1);
    EXPECT_DOUBLE_EQ(FDTimerTolerance(2.0), 0.4);
}

TEST(FocusCadence, ATimerTickSkipsTheReadOnlyWhileNothingCanHaveChanged) {
    // A key pressed just now, 0 s ago, and the read 1.9 s old: with working events typing does not
    // force a read, only age or a change does.
    const FDIdleFacts steady{.steadyPlanStartedAt = 100,
                             .reliable = true,
                             .lastSnapshotAt = 100,
                             .secondsSinceKeyDown = 0,
                             .now = 101.9};
    const auto with = [&steady](auto change) {
        FDIdleFacts facts = steady;
        change(facts);
        return facts;
    };
    // The limits themselves no longer defer: exactly 2 s, exactly 0.4 s, and a key exactly 1.0 s
    // ago all lead to a read. Without events the dirty mark is ignored and the shorter age limit
    // and the idle keyboard take its place.
    const struct {
        const char *name;
        FDIdleFacts facts;
        bool defers;
    } cases[] = {
        {"events: clean and under 2 s, typing or not", steady, true},
        {"events: 2 s since the read", with([](auto &f) { f.now = 102; }), false},
        {"events: the clock went back", with([](auto &f) { f.now = 99; }), false},
        {"events: dirty", with([](auto &f) { f.dirty = true; }), false},
        {"a button held", with([](auto &f) { f.buttonDown = true; }), false},
        {"no steady picture", with([](auto &f) { f.steadyPlanStartedAt = 0; }), false},
        {"no events: keyboard idle, quiet render under 0.4 s",
         with([](auto &f) { f.reliable = false, f.secondsSinceKeyDown = 1.01, f.now = 100.39; }), true},
        {"no events: render 0.4 s old",
         with([](auto &f) { f.reliable = false, f.secondsSinceKeyDown = 5, f.now = 100.4; }), false},
        {"no events: a key within the second",
         with([](auto &f) { f.reliable = false, f.secondsSinceKeyDown = 1.0, f.now = 100.1; }), false},
        {"no events: dirty does not matter",
         with([](auto &f) { f.reliable = false, f.dirty = true, f.secondsSinceKeyDown = 2, f.now = 100.1; }),
         true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FDDefersIdle(c.facts), c.defers) << c.name;
}

TEST(FocusCadence, RefreshesWaitLongerWhileAButtonIsHeldAndBarelyWhenUrgent) {
    EXPECT_DOUBLE_EQ(FDRefreshDelay(false, false), 0.05);
    EXPECT_DOUBLE_EQ(FDRefreshDelay(true, false), 0.15);
    // Urgency outranks the held button and cuts 0.15 to 0.005.
    EXPECT_DOUBLE_EQ(FDRefreshDelay(true, true), 0.005);
}

class MaintenanceTest : public LYTestFixture {
  protected:
    // The callback writes a member that is declared after this one, so it must not run before the
    // fixture is fully built; the timers that call it come only after start().
    FDMaintenance maintenance{[this] { ++fired; }};
    int fired = 0;
};

TEST_F(MaintenanceTest, KeepsOneTimerWhileTheIntervalStaysAndLeavesNoneAfterStop) {
    maintenance.start();
    maintenance.setInterval(0.15);
    const std::shared_ptr<LYTimer> first = maintenance.timer();
    // A difference of 0.00009 counts as the same interval, so rounding noise does not replace the
    // timer and push its firing back.
    maintenance.setInterval(0.15 + 0.00009);
    EXPECT_EQ(maintenance.timer(), first);
    EXPECT_EQ(maintenance.creations(), 1u);
    EXPECT_DOUBLE_EQ(first->tolerance(), 0.02);

    // With 0.2 s gone, the slow timer is due 0.3 s from now and not a full 0.5.
    dispatch().advance(0.2);
    maintenance.setInterval(0.5);
    EXPECT_FALSE(first->isValid()) << "the fast timer goes at once";
    EXPECT_EQ(maintenance.creations(), 2u);
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYManualDispatch::kStartUptime + 0.5)
        << "on the phase of the start";
    // Going back to the fast interval counts from now instead, here from 0.2 to 0.35 s after the
    // start.
    maintenance.setInterval(0.15);
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYUptime() + 0.15);

    // Firings of the earlier timers are dropped; 0.151 s then has room for exactly one.
    fired = 0;
    dispatch().advance(0.151);
    EXPECT_EQ(fired, 1);
    maintenance.stop();
    EXPECT_FALSE(maintenance.timer());
    EXPECT_EQ(dispatch().timerCount(), 0);
    dispatch().advance(5);
    EXPECT_EQ(fired, 1);
}

TEST_F(MaintenanceTest, ASteadyPictureIsPulledForwardToTwoSecondsAfterItsRead) {
    maintenance.start();
    dispatch().advance(0.7);
    // Applied 0.7 s after the start, yet due at 2.0: the phase holds for a cadence without a
    // deadline too.
    maintenance.apply({.interval = 2.0, .fireBy = std::nullopt});
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYManualDispatch::kStartUptime + 2.0);

    // The phase alone would give 1.0 s after the start, 0.3 s from now; the deadline of 0.2 s is
    // nearer and wins.
    maintenance.apply({.interval = 0.5, .fireBy = LYUptime() + 0.2});
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYUptime() + 0.2) << "sooner than the phase";
    maintenance.apply({.interval = 0.5, .fireBy = LYUptime() + 0.4});
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYUptime() + 0.2) << "never pushed back";
    // A deadline already past fires a millisecond from now, not at a time gone by.
    maintenance.apply({.interval = 0.5, .fireBy = LYUptime() - 3});
    EXPECT_DOUBLE_EQ(maintenance.timer()->fireDate(), LYUptime() + 0.001);
    // One timer each for 2.0 and 0.5: the later deadlines moved the existing timer, and start()
    // alone made none.
    EXPECT_EQ(maintenance.creations(), 2u);
}

} // namespace
