/*
 * Drives the event hub through sleep, locking, secure input, lost permission and failing taps, on
 * a simulated clock and session. A tick of the fixture stands for one periodic health refresh,
 * which reads the session and permission itself, so recovery must work even when no notice
 * arrives. Work that a notice or callback asks for is put off to a later main turn, and the tests
 * run that turn explicitly to tell the immediate effect from the deferred one. The counts of
 * rebuilds, created taps and cancels show how much was torn down. The last tests cover the health
 * log's limits and when it is written.
 */
#include "input/HubFixture.h"
#include "support/LYPinnedLocale.h"

#include <QFile>
#include <QFileInfo>

namespace {

class EventHubHealthTest : public HubFixture {
  protected:
    // Started and settled: the first recovery has run.
    void startSettled() {
        // Start leaves its first recovery to the queue; without running it, the tests would count
        // that rebuild among their own. A failed ASSERT ends just this helper, not the test
        // calling it.
        hub->start();
        dispatch().runUntilIdle();
        ASSERT_TRUE(hub->eventTapReady());
        ASSERT_FALSE(hub->recoveryPending());
    }
};

TEST_F(EventHubHealthTest, StartBuildsOnceAndSteadyRefreshesRebuildNothing) {
    EXPECT_EQ(hub->statusSummary(), "应用切换尚未启动");
    startSettled();
    EXPECT_EQ(client.rebuilds, 1);
    EXPECT_EQ(events.tapsCreated(), 1);
    EXPECT_TRUE(client.directAvailable);
    EXPECT_EQ(hub->statusSummary(), "全局切换已启用");
    EXPECT_EQ(cancels, 0); // the first tap cancels nothing

    // From here on the tap must stay enabled without a break. Looking at it after the loop alone
    // would miss a tap that was dropped and made again in between.
    const auto mark = events.mark();
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(client.rebuilds, 1);
    EXPECT_EQ(events.tapsCreated(), 1);
    EXPECT_TRUE(events.enabledTapThroughout(mark));
    EXPECT_EQ(client.candidateRefreshes, 2); // every fifth refresh
}

TEST_F(EventHubHealthTest, HealthTimerIsOneSecondWithItsTolerance) {
    hub->start();
    EXPECT_EQ(dispatch().timerCount(), 1);
    const auto before = hub->healthTicks();
    // A timer with a tolerance may fire late by that much, so the interval alone would not
    // guarantee a tick. The sum is expected to give exactly one.
    dispatch().advance(LYEventHub::HealthInterval + LYEventHub::HealthTolerance);
    EXPECT_EQ(hub->healthTicks(), before + 1);
    hub->stop();
    // Stopping has to remove the timer as well, or the hub would go on refreshing after it was
    // stopped.
    EXPECT_EQ(dispatch().timerCount(), 0);
}

TEST_F(EventHubHealthTest, WakeWhileLockedWaitsForAnUnlockedSession) {
    startSettled();
    // Locked before the wake is delivered, so the recovery that the wake asks for finds an
    // unusable session and must pause instead of rebuilding.
    session.lockScreen();
    desktop().wake();
    dispatch().runUntilIdle();
    EXPECT_FALSE(hub->sessionActive());
    EXPECT_FALSE(client.directAvailable);
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_EQ(availability, QList<bool>{false});

    // No unlock notice ever comes; the refresh reads the session itself.
    session.unlockScreen();
    tick();
    EXPECT_TRUE(hub->sessionActive());
    EXPECT_TRUE(client.directAvailable);
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_EQ(availability, (QList<bool>{false, true}));
    // One rebuild at the start and one on resuming; the wake while locked added none.
    EXPECT_EQ(client.rebuilds, 2);
}

TEST_F(EventHubHealthTest, LostWakeAfterAnHoursGapRecoversByItself) {
    startSettled();
    const int rebuilds = client.rebuilds;
    // The machine slept: uptime stood still, the wall clock moved on, and
    // neither the sleep nor the wake notice arrived.
    dispatch().advanceWall(3600);
    // The session reads usable both before and after the gap, so nothing but the elapsed wall
    // time, 3600 s against a limit of 5, tells this refresh that keyboard resources may be stale.
    tick();
    EXPECT_TRUE(hub->sessionActive());
    EXPECT_TRUE(client.directAvailable);
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_EQ(client.rebuilds, rebuilds + 1);
    EXPECT_TRUE(diagnostics.contains("健康检查中断超过5秒，重新核对会话与键盘资源"));
}

TEST_F(EventHubHealthTest, FiftySleepWakeCycles) {
    startSettled();
    // The checks are ASSERTs, so the first bad cycle ends the test and its number is printed.
    for (int cycle = 0; cycle < 50; ++cycle) {
        desktop().sleep();
        session.lockScreen();
        desktop().wake();
        dispatch().runUntilIdle();
        ASSERT_FALSE(client.directAvailable) << cycle;
        ASSERT_FALSE(hub->eventTapExists()) << cycle;
        session.unlockScreen();
        tick();
        ASSERT_TRUE(hub->sessionActive()) << cycle;
        ASSERT_TRUE(client.directAvailable) << cycle;
        ASSERT_TRUE(hub->eventTapReady()) << cycle;
    }
    // Each resume makes a new tap. A single one left after fifty rounds means that the earlier
    // ones were released and not just disabled.
    EXPECT_EQ(events.unreleasedTapCount(), 1);
}

TEST_F(EventHubHealthTest, WillSleepEndsTheChordAndForgetsHeldKeys) {
    startSettled();
    // Stands for a switch in progress. Once the tap is gone no key-up can reach the hub, so a
    // chord or a suppressed key kept through the sleep would seem held after the wake.
    client.chordHeld = true;
    hub->heldInput().suppressedKeys.insert(18);
    desktop().sleep();
    dispatch().runUntilIdle();
    EXPECT_FALSE(client.chordHeld);
    EXPECT_TRUE(hub->heldInput().suppressedKeys.empty());
    EXPECT_FALSE(client.directAvailable);
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_EQ(diagnostics.last(), "暂停快捷键：LYWorkspaceWillSleep");
}

// Each way the session can be unusable pauses the hub, and the hub resumes
// without a restart once the session reads usable again.
TEST_F(EventHubHealthTest, UnusableSessionsPauseAndResume) {
    // Each function makes the session unusable when given true and undoes that when given false.
    // The undoing matters beyond its own case, since the next one has to start from a usable
    // session.
    const std::vector<std::pair<const char *, std::function<void(SimSession &, bool)>>> cases = {
        {"locked", [](SimSession &s, bool bad) { bad ? s.lockScreen() : s.unlockScreen(); }},
        {"unreadable", [](SimSession &s, bool bad) { s.setReadable(!bad); }},
        {"not on console",
         [](SimSession &s, bool bad) { bad ? s.switchToOtherUser() : s.returnToConsole(); }},
        {"login not done", [](SimSession &s, bool bad) { s.setLoginDone(!bad); }},
        {"other user",
         [](SimSession &s, bool bad) { s.setUserID(SimSession::DefaultUserID + (bad ? 1 : 0)); }},
    };
    startSettled();
    for (const auto &[name, make] : cases) {
        make(session, true);
        // One refresh is enough in either direction, as the session is read afresh each time.
        tick();
        EXPECT_FALSE(hub->sessionActive()) << name;
        EXPECT_FALSE(client.directAvailable) << name;
        EXPECT_FALSE(hub->eventTapExists()) << name;
        EXPECT_EQ(hub->statusSummary(), "会话锁定或休眠，已暂停切换") << name;
        make(session, false);
        tick();
        EXPECT_TRUE(hub->sessionActive()) << name;
        EXPECT_TRUE(client.directAvailable) << name;
        EXPECT_TRUE(hub->eventTapReady()) << name;
    }
}

TEST_F(EventHubHealthTest, SecureInputEndReplacesTheTapWithoutAGapOnceIdle) {
    startSettled();
    session.setSecureInput(true);
    tick();
    EXPECT_TRUE(client.directAvailable); // secure input does not pause them
    EXPECT_EQ(hub->statusSummary(), "安全输入：应用条暂停");
    const int cancelsBefore = cancels;

    session.setSecureInput(false);
    // A held modifier may belong to a chord in progress, so the replacement is put off: the flag
    // stays set and no second tap is made yet.
    events.setModifierFlags(LYEventFlagCommand); // still held from the password field
    tick();
    EXPECT_TRUE(hub->refreshTapAfterSecure());
    EXPECT_EQ(events.tapsCreated(), 1);

    const auto mark = events.mark();
    events.setModifierFlags(0);
    tick();
    tick();
    EXPECT_FALSE(hub->refreshTapAfterSecure());
    EXPECT_EQ(events.tapsCreated(), 2);
    // Two taps were created, one is left, and one was enabled at any moment since the mark. The
    // new tap must therefore be running before the old one is released.
    EXPECT_EQ(events.unreleasedTapCount(), 1);
    EXPECT_TRUE(events.enabledTapThroughout(mark)) << events.gapsSince(mark).size();
    EXPECT_EQ(cancels, cancelsBefore);
    // The tap alone is exchanged; neither the cancel nor the full rebuild of a recovery takes
    // place, so a switch in progress would survive.
    EXPECT_EQ(client.rebuilds, 1);
    EXPECT_TRUE(diagnostics.contains("安全输入恢复后已无空档更新监听，保留当前切换与按键状态"));
}

TEST_F(EventHubHealthTest, FailedReplacementKeepsTheOldTapAndRetries) {
    startSettled();
    session.setSecureInput(true);
    tick();
    session.setSecureInput(false);
    // The replacement is due in the next refresh and fails there. Because the old tap is given up
    // only for a working new one, the keyboard stays covered and the request stays open for the
    // refresh after.
    events.setCreationRefused(true);
    tick();
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_TRUE(hub->refreshTapAfterSecure());
    events.setCreationRefused(false);
    tick();
    EXPECT_FALSE(hub->refreshTapAfterSecure());
    // The refused attempt is not counted: this is the first tap and the one successful
    // replacement.
    EXPECT_EQ(events.tapsCreated(), 2);
}

TEST_F(EventHubHealthTest, TapDisabledByTimeoutIsRebuiltOnTheNextTurn) {
    startSettled();
    // macOS turns off a tap whose callback takes too long and reports that through the same
    // callback. The hub cancels at once but just marks the recovery, because rebuilding there
    // would remove the tap whose callback is still running.
    events.disableTapsByTimeout();
    EXPECT_EQ(cancels, 1); // at once, inside the notice
    EXPECT_TRUE(hub->recoveryPending());
    EXPECT_EQ(client.rebuilds, 1); // nothing rebuilt inside the callback

    dispatch().runMainTurn();
    EXPECT_EQ(client.rebuilds, 2);
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_EQ(events.tapsCreated(), 2);
    EXPECT_EQ(events.unreleasedTapCount(), 1);
    EXPECT_TRUE(diagnostics.contains("系统暂停了键盘监听，准备重建"));
}

TEST_F(EventHubHealthTest, DeadOrUnenableablePortIsBuiltAgain) {
    startSettled();
    events.killPorts();
    // Seen before any refresh has run, so readiness is asked of the port and not remembered from
    // when the tap was made.
    EXPECT_FALSE(hub->eventTapReady());
    tick();
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_EQ(events.tapsCreated(), 2);
}

// A callback called during a refresh asks for another; it runs once, after.
TEST_F(EventHubHealthTest, RefreshRequestedDuringARefreshRunsExactlyOnceMore) {
    int nested = 0;
    // Calls back into the hub while it is refreshing. If these requests ran at once, the refresh
    // would enter itself; they have to be noted and merged into one.
    callbacks.cancelWindowSwitcher = [&] {
        ++nested;
        hub->refreshEventRouting();
        hub->refreshEventRouting();
    };
    startSettled();
    hub->recoverShortcuts();
    // Taken after the recovery, which ran inside the call; what is counted from here is the
    // postponed refresh.
    const auto ticks = hub->healthTicks();
    EXPECT_EQ(client.rebuilds, 2);
    EXPECT_TRUE(hub->eventTapReady());
    dispatch().runMainTurn();
    EXPECT_EQ(hub->healthTicks(), ticks + 1);
    // Nothing is left in the queue, so the extra refresh did not ask for another and the two
    // cannot keep each other going.
    EXPECT_EQ(dispatch().runUntilIdle(), 0);
    EXPECT_EQ(client.rebuilds, 2);
    // Guards the test itself: without a call of the callback the counts above would say nothing
    // about nesting.
    EXPECT_GT(nested, 0);
}

TEST_F(EventHubHealthTest, RepairWaitsForThePermission) {
    startSettled();
    setTrusted(false);
    hub->recoverShortcuts();
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_FALSE(client.directAvailable);
    // The repair is kept open rather than dropped, so the refresh that finds the permission again
    // completes it without a second request.
    EXPECT_TRUE(hub->recoveryPending());
    EXPECT_EQ(hub->statusSummary(), "尚未授权辅助功能，全局切换未启用");
    EXPECT_EQ(client.rebuilds, 1);
    const int cancelsBefore = cancels;
    tick();
    EXPECT_EQ(cancels, cancelsBefore + 1); // every refresh without permission

    setTrusted(true);
    tick();
    EXPECT_FALSE(hub->recoveryPending());
    EXPECT_TRUE(client.directAvailable);
    EXPECT_EQ(client.rebuilds, 2);
}

TEST_F(EventHubHealthTest, RepairNeverSwitchesTheAppSwitcherOn) {
    // The user's switch outranks a repair: the recovery stays pending and leaves the app switcher
    // off.
    client.enabled = false;
    hub->start();
    hub->recoverShortcuts();
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_TRUE(hub->recoveryPending());
    EXPECT_FALSE(client.directAvailable);
    EXPECT_EQ(hub->statusSummary(), "已关闭全局切换，可预览外观");
}

// Which route keeps the tap alone, with the app bar off.
TEST_F(EventHubHealthTest, EachRouteAloneKeepsTheTap) {
    client.enabled = false;
    // Pointers to members of the callbacks, all of one type, let the same steps run for each route
    // in turn.
    for (auto route : {&LYEventHubCallbacks::windowKeyboardNeeded, &LYEventHubCallbacks::dockPointerNeeded,
                       &LYEventHubCallbacks::focusPointerNeeded}) {
        callbacks.*route = [] { return true; };
        hub->start();
        EXPECT_TRUE(hub->eventTapReady());
        EXPECT_FALSE(client.directAvailable);
        // Changed while the hub runs and effective with the next refresh, so the hub asks the
        // route anew instead of keeping its first answer.
        callbacks.*route = [] { return false; };
        hub->refreshEventRouting();
        EXPECT_FALSE(hub->eventTapExists());
        hub->stop();
        // Emptied again so that the next route is really alone.
        callbacks.*route = {};
    }
}

TEST_F(EventHubHealthTest, OverlayPausesDirectShortcutsAndEndsTheChord) {
    startSettled();
    client.chordHeld = true;
    // Ending the chord matters here because the overlay takes over the keyboard while shortcuts
    // are paused. Both changes happen within the call, without a refresh.
    hub->setWindowOverlayActive(true);
    EXPECT_FALSE(client.chordHeld);
    EXPECT_FALSE(client.directAvailable);
    hub->setWindowOverlayActive(false);
    EXPECT_TRUE(client.directAvailable);
}

TEST_F(EventHubHealthTest, StopCancelsAndLateWorkDoesNothing) {
    startSettled();
    hub->stop();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_EQ(hub->statusSummary(), "应用切换已停止");
    const int rebuilds = client.rebuilds;
    // Three ways in which work may still arrive after stopping: a direct call, a notice and ten
    // seconds of timer time. None may create a tap or rebuild anything.
    hub->refreshHealth();
    desktop().wake();
    dispatch().advance(10);
    EXPECT_EQ(client.rebuilds, rebuilds);
    EXPECT_EQ(events.tapsCreated(), 1);
}

TEST_F(EventHubHealthTest, BlockedSettingsKeepTheTapOnlyForOtherRoutes) {
    client.blocked = true;
    hub->start();
    EXPECT_FALSE(hub->eventTapExists());
    EXPECT_EQ(hub->statusSummary(), "设置损坏，已停止监听并保护原文件");
    // Damaged settings disable the app switcher's own use of the tap, not that of the other
    // routes; one that needs it brings the tap up with the next refresh.
    callbacks.focusPointerNeeded = [] { return true; };
    hub->refreshEventRouting();
    EXPECT_TRUE(hub->eventTapReady());
}

// ---- The health log

TEST_F(EventHubHealthTest, LogKeepsTheNewest200LinesPrivately) {
    hub->start();
    // Numbers 0 to 200 make 201 lines, one more than is kept, in addition to any written by the
    // start. The oldest go, and number 200 is the last.
    for (int i = 0; i < 201; ++i)
        hub->recordHealthEvent(QStringLiteral("第%1行").arg(i));
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Without a final line break the split below yields exactly one element per line; with one
    // there would be an empty element at the end.
    EXPECT_FALSE(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_EQ(lines.size(), 200);
    EXPECT_TRUE(lines.last().endsWith("  第200行"));
    EXPECT_EQ(hub->diagnosticLines().size(), 200);
    // Qt gives owner, current user, group and others a hexadecimal digit each. The mask keeps all
    // four, so equality also demands that group and others have no rights.
    EXPECT_EQ(QFileInfo(logPath()).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadUser |
                                                               QFileDevice::WriteUser);
}

// Under C.UTF-8 (ICU's en_US_POSIX) the log said "11/14/23, 10:13:20 PM".
TEST_F(EventHubHealthTest, LogTimesAreChineseWhateverTheProcessLocale) {
    // In force until the end of the test. The zone is pinned together with the locale, or the
    // expected hour would depend on the machine.
    LYPinnedLocale pinned("en_US_POSIX", "UTC");
    hub->start();
    hub->recordHealthEvent(QStringLiteral("验证"));
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("\n2023/11/14 22:13:20  验证"));
}

TEST_F(EventHubHealthTest, LogLineAskedInsideTheTapCallbackIsWrittenAfterIt) {
    callbacks.windowKeyboardNeeded = [] { return true; };
    startSettled();
    // The start has already written the log. With the file gone, its mere existence shows when the
    // next write happens.
    QFile::remove(logPath());
    InputEvent tab = SimKeyDown(48);
    tab.sourceUserData = 0x4C595354;
    // Begins as true so that the test fails if the callback is not called at all.
    bool fileDuringCallback = true;
    callbacks.onWindowEvent = [&](const InputEvent &, quint32) {
        fileDuringCallback = QFile::exists(logPath());
        // False lets the key go on to the application, which the call of passes below expects.
        return false;
    };
    passes(tab);
    EXPECT_FALSE(fileDuringCallback);
    EXPECT_FALSE(QFile::exists(logPath()));
    // The write runs in the turn after the callback has returned. Disk access inside it would hold
    // up the key, and a slow callback can get the tap disabled.
    dispatch().runMainTurn();
    ASSERT_TRUE(QFile::exists(logPath()));
    EXPECT_EQ(diagnostics.last(),
              "验证按键路由：转发1，flags=0，started1，session1，preview0，secure0，access1");
}

TEST_F(EventHubHealthTest, OversizedLogIsNotReadAndLaterReplaced) {
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    file.write(QByteArray(LYHealthLog::MaxBytes + 1, 'x'));
    file.close();
    hub->start();
    EXPECT_FALSE(hub->diagnosticLines().isEmpty());
    // The old content must not turn up in memory; the lines present are those of this start, which
    // then replace the file.
    EXPECT_FALSE(hub->diagnosticLines().first().contains("xxx"));
    EXPECT_LE(QFileInfo(logPath()).size(), LYHealthLog::MaxBytes);
}

TEST_F(EventHubHealthTest, LogThatWouldPassTheByteLimitStaysInMemory) {
    hub->start();
    // Read in a function of its own, so the file is closed again before the next event could write
    // to it.
    const QByteArray before = [&] {
        QFile file(logPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The text alone fills the limit, so with the time in front of it the log is bound to exceed
    // it.
    hub->recordHealthEvent(QString(LYHealthLog::MaxBytes, QLatin1Char('y')));
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is neither cut nor emptied: a line that does not fit leaves the last good state on
    // disk, while memory and the diagnostics still get it.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(hub->diagnosticLines().last().endsWith("yyy"));
    EXPECT_EQ(diagnostics.last().size(), LYHealthLog::MaxBytes);
}

} // namespace
