/*
 * Checks when window layouts are restored after display changes, wakes, application launches and
 * manual requests, and when they are held back. Time and threads are simulated: a test raises an
 * event, advances the manual clock until a pass comes due, then drains the work queue and lets the
 * report return to main. The fake engine records the restores it is asked for and hands back
 * prepared reports, while log, alerts and hooks show what the user would notice.
 */
#include "app/FakeRestoreEngine.h"
#include "app/QYRestoreOrchestrator.h"
#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "app/ShellTestFixture.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

class RestoreOrchestratorTest : public ShellTestFixture {
  protected:
    // The fake engine reports configuration B unless a test sets another, so starting from A makes
    // the first display change a real one.
    RestoreOrchestratorTest() { restore_.setLastFingerprint("A"); }

    // Runs the queued restore and brings its report back to main.
    void runWork() {
        // The order matters: the restore runs on the named queue first, and only then is its
        // report waiting on main. Until both have run, the shell stays busy.
        dispatch().drain("local.lanye.operations");
        dispatch().runUntilIdle();
    }
    // The log texts without their times.
    QStringList logged() const {
        QStringList texts;
        for (const QString &line : log_.lines())
            texts.append(line.section("  ", 1));
        return texts;
    }
    QYShellState state_;
    FakeRestoreEngine engine_;
    QYRunLog log_;
    QYShellAlerts shellAlerts_{nullptr};
    LYSerialQueue queue_{"local.lanye.operations"};
    QStringList hooks_;
    // Declared last because it is built from the members above, and so it is destroyed before
    // them.
    QYRestoreOrchestrator restore_{
        state_,
        engine_,
        log_,
        shellAlerts_,
        queue_,
        QYRestoreOrchestrator::Hooks{
            [this] { hooks_.append("freeze"); }, [this] { hooks_.append("refresh"); },
            [this] { hooks_.append("cancelPanels"); },
            [this](bool available) { hooks_.append(available ? "panelsAvailable" : "panelsUnavailable"); }}};
};

// The pass comes due 1 second after the change and records the new fingerprint before any window
// work runs; the recheck has come by 7 seconds.
TEST_F(RestoreOrchestratorTest, DisplayChangeRestoresAfterTheDelayAndRechecksSixSecondsLater) {
    restore_.screensChanged();
    EXPECT_EQ(hooks_, QStringList{"cancelPanels"});

    dispatch().advance(0.99);
    EXPECT_TRUE(log_.lines().isEmpty());
    dispatch().advance(0.01);
    EXPECT_TRUE(state_.busy);
    EXPECT_EQ(restore_.lastFingerprint(), "B");
    runWork();
    EXPECT_FALSE(state_.busy);
    EXPECT_EQ(logged(), (QStringList{"显示器配置变化，核对窗口布局。", "正在恢复窗口…",
                                     "恢复：成功 1，失败 0，未匹配 0，跳过 0。"}));

    dispatch().advance(6);
    runWork();
    EXPECT_EQ(logged().mid(3), (QStringList{"自动重新核对窗口布局。", "正在恢复窗口…",
                                            "恢复：成功 1，失败 0，未匹配 0，跳过 0。"}));
    // A record is fingerprint, process ID and reason; ID 0 goes with requests that are not tied to
    // one application.
    EXPECT_EQ(engine_.restores, (QStringList{"B/0/display", "B/0/display"}));
    EXPECT_FALSE(restore_.pendingWakeRestore());
    EXPECT_FALSE(dispatch().nextFireDate());
}

// Both due times, 1 and 7 seconds, pass without the queue being drained, so the recheck meets a
// busy shell. It is given up, not postponed: one restore runs and no timer is left.
TEST_F(RestoreOrchestratorTest, RecheckIsDroppedWhileTheFirstRestoreStillRuns) {
    restore_.screensChanged();
    dispatch().advance(7); // the first restore never came back from the queue
    EXPECT_EQ(engine_.restores, QStringList{});
    EXPECT_TRUE(state_.busy);
    EXPECT_FALSE(restore_.pendingDisplayRestore());
    runWork();
    EXPECT_EQ(engine_.restores, QStringList{"B/0/display"});
    EXPECT_FALSE(dispatch().nextFireDate());
}

TEST_F(RestoreOrchestratorTest, OnlyThePassesOfTheNewestChangeAct) {
    restore_.screensChanged();
    dispatch().advance(0.5);
    // Replaces the change made 0.5 seconds earlier: the pass due at 1.0 does nothing and the new
    // one acts at 1.5. One restore and one recheck make two, not four.
    restore_.screensChanged();
    dispatch().advance(0.9);
    EXPECT_TRUE(log_.lines().isEmpty());
    dispatch().advance(0.1);
    runWork();
    dispatch().advance(20);
    runWork();
    EXPECT_EQ(engine_.restores.size(), 2);
}

// The setting is held between 0.3 and 10 seconds, and a wake raises the lower bound to 2.5: a
// setting of 1 becomes 2.5 while 4 stays 4. A missing value or a text counts as the minimum, so
// "5" gives 0.3.
TEST_F(RestoreOrchestratorTest, DelayIsClampedAndLongerAfterWake) {
    struct Row {
        QJsonValue setting;
        bool wake;
        double delay;
    };
    for (const Row &row : {Row{0, false, 0.3}, Row{60, false, 10}, Row{QJsonValue(), false, 0.3},
                           Row{"5", false, 0.3}, Row{1, true, 2.5}, Row{4, true, 4}}) {
        FakeRestoreEngine engine;
        engine.settingsObject["restoreDelay"] = row.setting;
        QYShellState state;
        // A new dispatch for each row keeps the timers of earlier rows out of the next fire date.
        LYManualDispatch fresh;
        QYRestoreOrchestrator orchestrator(state, engine, log_, shellAlerts_, queue_, {});
        orchestrator.scheduleDisplayRestore(row.wake);
        EXPECT_NEAR(*fresh.nextFireDate() - LYUptime(), row.delay, 1e-9)
            << row.setting.toVariant().toString().toStdString();
    }
}

TEST_F(RestoreOrchestratorTest, NoLayoutForTheNewConfigurationRestoresNothingSilently) {
    engine_.fingerprint = "C";
    restore_.screensChanged();
    dispatch().advance(10);
    // The configuration is remembered and the interface refreshed even though there is no layout
    // to apply.
    EXPECT_EQ(restore_.lastFingerprint(), "C");
    EXPECT_TRUE(hooks_.contains("refresh"));
    EXPECT_TRUE(log_.lines().isEmpty());
    EXPECT_TRUE(engine_.restores.isEmpty());
}

TEST_F(RestoreOrchestratorTest, WakeForcesARestoreOfAnUnchangedConfiguration) {
    restore_.setLastFingerprint("B");
    restore_.screensChanged();
    dispatch().advance(10);
    EXPECT_TRUE(engine_.restores.isEmpty()); // unchanged and not forced

    restore_.woke();
    // A wake waits at least 2.5 seconds although the display delay is 1, so nothing may happen at
    // 2.4.
    dispatch().advance(2.4);
    EXPECT_TRUE(engine_.restores.isEmpty());
    dispatch().advance(0.1);
    runWork();
    EXPECT_EQ(logged().first(), "自动重新核对窗口布局。");
    EXPECT_EQ(engine_.restores, QStringList{"B/0/display"});
}

TEST_F(RestoreOrchestratorTest, InterruptedRestoreRunsAgainWhenTheSessionReturns) {
    engine_.reports.push_back({{"restored", 1}, {"interrupted", true}, {"errors", QJsonArray{"会话已结束"}}});
    restore_.screensChanged();
    dispatch().advance(1);
    restore_.sessionAvailabilityChanged(false);
    runWork();
    EXPECT_EQ(logged().mid(2), (QStringList{"恢复：成功 1，失败 0，未匹配 0，跳过 0。", "会话已结束"}));
    // The replay's passes were made stale by the lost session.
    dispatch().advance(20);
    EXPECT_EQ(engine_.restores.size(), 1);
    EXPECT_TRUE(restore_.pendingWakeRestore());

    restore_.sessionAvailabilityChanged(true);
    // The filter respects case and so passes over "cancelPanels" with its capital P; mid(1) drops
    // that entry from the expected list as well.
    EXPECT_EQ(hooks_.filter("panels"),
              (QStringList{"cancelPanels", "panelsUnavailable", "panelsAvailable"}).mid(1));
    dispatch().advance(2.5);
    runWork();
    EXPECT_EQ(engine_.restores.size(), 2);
    EXPECT_EQ(logged().mid(4, 1), QStringList{"自动重新核对窗口布局。"});
}

// An open editor holds the pass back without losing it. The request stays pending until
// resumePendingDisplay is called after editing, which starts the wait anew.
TEST_F(RestoreOrchestratorTest, EditorOpenKeepsTheDisplayRestorePending) {
    bool editing = true;
    state_.editorOpen = [&] { return editing; };
    restore_.screensChanged();
    dispatch().advance(10);
    EXPECT_TRUE(engine_.restores.isEmpty());
    EXPECT_TRUE(restore_.pendingDisplayRestore());

    editing = false;
    restore_.resumePendingDisplay();
    dispatch().advance(1);
    runWork();
    EXPECT_EQ(engine_.restores, QStringList{"B/0/display"});
}

TEST_F(RestoreOrchestratorTest, ManualRequestsExplainWhyTheyCannotRun) {
    const auto manual = [this] { restore_.restore(std::nullopt, 0, "manual"); };
    const auto lastAlert = [this] {
        const LYAlert alert = alerts().shownAlerts().last();
        return alert.message + " / " + alert.detail;
    };
    state_.editorOpen = [] { return true; };
    manual();
    EXPECT_EQ(lastAlert(), "请先完成编辑 / 保存或取消当前编辑后，再恢复窗口布局。");
    state_.editorOpen = nullptr;

    state_.busy = true;
    manual();
    // A busy shell refuses without another alert; the one counted here came from the open editor.
    EXPECT_EQ(alerts().shownAlerts().size(), 1);
    state_.busy = false;

    engine_.fingerprint = "C";
    manual();
    EXPECT_EQ(lastAlert(), "当前显示配置还没有布局 / 请摆好窗口并先保存布局。");
    restore_.restore(QJsonObject{{"fingerprint", "A"}}, 0, "manual");
    EXPECT_TRUE(lastAlert().startsWith("显示配置不匹配 / 当前连接的显示器或排列与此布局不一致。"));

    // C still has no layout, yet the alert is about the permission, which is asked for ahead of
    // the layout.
    desktop().setAccessibilityTrusted(false);
    manual();
    EXPECT_EQ(alerts().shownAlerts().last().message, "开启辅助功能权限");
    EXPECT_TRUE(engine_.restores.isEmpty());
    EXPECT_TRUE(log_.lines().isEmpty());
}

// Each obstacle is undone before the next, so one cause acts at a time. The busy shell leaves a
// log line; a missing permission and a missing layout leave nothing, and no alert interrupts the
// user.
TEST_F(RestoreOrchestratorTest, AutomaticRequestsStaySilentOrSayTheySkipped) {
    state_.busy = true;
    restore_.restore(std::nullopt, 0, "display");
    state_.busy = false;
    desktop().setAccessibilityTrusted(false);
    restore_.restore(std::nullopt, 0, "display");
    desktop().setAccessibilityTrusted(true);
    engine_.fingerprint = "C";
    restore_.restore(std::nullopt, 0, "display");
    EXPECT_EQ(logged(), QStringList{"已有操作正在执行，本次自动恢复已跳过。 "});
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());
}

TEST_F(RestoreOrchestratorTest, EarlierProductPausesAutomaticRestoresOnly) {
    const QString notice =
        "原栖影仍在运行，岚页暂停自动恢复。退出后，从下次显示变化、唤醒或应用启动起接管；手动恢复仍可使用。";
    SimApplication &legacy = desktop().launchApplication({"local.qiying.mac", "栖影"});
    restore_.restore(std::nullopt, 0, "display");
    restore_.restore(std::nullopt, 0, "app");
    // Two automatic requests give one notice; it is not repeated while nothing else has happened.
    EXPECT_EQ(logged(), QStringList{notice});

    restore_.restore(std::nullopt, 0, "manual");
    runWork();
    // A manual restore makes the notice due again, so it now follows that restore's own lines.
    restore_.restore(std::nullopt, 0, "display");
    EXPECT_EQ(logged().last(), notice);
    EXPECT_EQ(engine_.restores, QStringList{"B/0/manual"});

    legacy.quit();
    restore_.restore(std::nullopt, 0, "display");
    runWork();
    EXPECT_EQ(engine_.restores.size(), 2);
    EXPECT_FALSE(restore_.legacyRestoreNotice());
}

// Passes come due by 2, 5 and 9 seconds after the launch. The first restores nothing, so a second
// is tried; that one restores 2 windows, which drops the token and leaves the third pass nothing
// to do.
TEST_F(RestoreOrchestratorTest, LaunchPassesStopAtTheFirstRestoreAndTheTokenIsDropped) {
    SimApplication &app = desktop().launchApplication({"com.example.late", "Late"});
    engine_.reports = {{{"restored", 0}}, {{"restored", 2}, {"skipped", 1}}};
    restore_.appLaunched(app.pid());
    ASSERT_EQ(restore_.launchTokens().count(app.pid()), 1u);

    dispatch().advance(2);
    runWork();
    dispatch().advance(3);
    runWork();
    EXPECT_EQ(restore_.launchTokens().count(app.pid()), 0u);
    dispatch().advance(4);
    runWork();
    const QString pid = QString::number(app.pid());
    EXPECT_EQ(engine_.restores, (QStringList{"B/" + pid + "/app", "B/" + pid + "/app"}));
    EXPECT_EQ(logged().last(), "恢复：成功 2，失败 0，未匹配 0，跳过 1。");
}

// With no success to end the series, the third pass has to drop the token itself, or the map would
// keep an entry for a launch that is over.
TEST_F(RestoreOrchestratorTest, TokenOfAFruitlessLaunchIsDroppedAfterTheLastPass) {
    SimApplication &app = desktop().launchApplication({"com.example.empty", "Empty"});
    engine_.reports = {{{"restored", 0}}, {{"restored", 0}}, {{"restored", 0}}};
    restore_.appLaunched(app.pid());
    for (double step : {2, 3, 4}) {
        dispatch().advance(step);
        runWork();
    }
    EXPECT_EQ(engine_.restores.size(), 3);
    EXPECT_TRUE(restore_.launchTokens().empty());
}

// Covers an accessory application, our own process, one that quits before its first pass, and a
// launch with the setting off. Ten seconds reach beyond the last pass at 9.
TEST_F(RestoreOrchestratorTest, LaunchesThatNeverTriggerAPass) {
    SimApplication &agent = desktop().launchApplication(
        {"com.example.agent", "Agent", {}, std::nullopt, LYActivationPolicy::Accessory});
    restore_.appLaunched(agent.pid());
    restore_.appLaunched(desktop().ownApplication().pid());
    SimApplication &quitter = desktop().launchApplication({"com.example.quitter", "Quitter"});
    restore_.appLaunched(quitter.pid());
    quitter.quit();
    engine_.settingsObject["restoreOnLaunch"] = false;
    SimApplication &app = desktop().launchApplication({"com.example.app", "App"});
    restore_.appLaunched(app.pid());
    dispatch().advance(10);
    EXPECT_TRUE(engine_.restores.isEmpty());
}

} // namespace
