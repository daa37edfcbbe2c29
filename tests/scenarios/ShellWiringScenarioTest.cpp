/*
 * Joins the delegate to the engine's own restore on a simulated desktop and checks that the parts
 * work together: the order of starting, layouts that return with a display or after waking, layout
 * hot keys and the app bar's chord. The constructor builds only the desktop, and each test
 * launches after it has set hooks or written settings. Captures and restores wait on the work
 * queue until runWork, while the clock and the main loop move through dispatch().
 */
#include "app/LYUpdateController.h"
#include "app/QYAppDelegate.h"
#include "app/QYEngineRestore.h"
#include "app/QYRestoreOrchestrator.h"
#include "app/QYWorkspaceAssembly.h"
#include "appswitcher/LYAppSwitcher.h"
#include "base/LYPaths.h"
#include "input/LYEventHub.h"
#include "layouts/LayoutsFixtures.h"
#include "layouts/QYEngine.h"
#include "layouts/QYLayoutHotkeys.h"
#include "layouts/QYSettingsController.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindow.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace layouts_test;

constexpr quint32 KeyS = 1;
// Carbon's control bit (4096) and option bit (2048), together 6144, in the form the layouts file
// stores.
constexpr quint32 CarbonControlOption = 4096 | 2048;

// The delegate as the program makes it, with the engine's own restore, on a
// desktop with two displays and three applications, one window each.
class ShellWiringScenarioTest : public DelegateScenarioFixture {
  protected:
    ShellWiringScenarioTest() {
        builtIn_ = desktop().addDisplay({QRectF(0, 0, 1512, 982), "内建显示器", "BUILT-IN"});
        external_ = desktop().addDisplay({QRectF(1512, 0, 2560, 1440), "LG", "EXTERNAL"});
        // The editor lies on the built-in display, which ends at x 1512; the browser at 1700 and
        // the chat at 2900 lie on the external one. A stored layout thus spans both displays.
        editor_ = &launch("com.example.editor", "Editor", QRectF(40, 60, 1200, 800));
        browser_ = &launch("com.example.browser", "Browser", QRectF(1700, 100, 1600, 1000));
        chat_ = &launch("com.example.chat", "Chat", QRectF(2900, 500, 500, 700));
        dispatch().runUntilIdle();
    }
    void launchDelegate() { delegate_.applicationDidFinishLaunching(); }

    SimWindow &launch(const QString &bundleID, const QString &name, const QRectF &frame) {
        SimApplication &app = desktop().launchApplication({bundleID, name});
        return app.addWindow({.title = name, .frame = frame});
    }
    QList<QRectF> frames() const { return {editor_->frame(), browser_->frame(), chat_->frame()}; }
    // The common frame differs from all three starting frames, so a window that was not restored
    // cannot pass for one that was.
    void scatter() {
        for (SimWindow *window : {editor_, browser_, chat_})
            window->setFrame(QRectF(200, 200, 640, 480));
    }
    // What storing from the interface does: the engine's capture on the work queue.
    void storeAll() {
        LYError error;
        // -1 tells a block that never ran from a capture that stored no windows.
        int stored = -1;
        // The block refers to local variables, so runWork has to run it before storeAll returns.
        delegate_.workQueue()->async([&] { stored = delegate_.engine()->storeAllWindows(&error); });
        runWork();
        ASSERT_EQ(stored, 3) << error.description.toStdString();
    }

    quint32 builtIn_ = 0, external_ = 0;
    SimWindow *editor_ = nullptr, *browser_ = nullptr, *chat_ = nullptr;
    QYAppDelegate delegate_{[](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }};
};

TEST_F(ShellWiringScenarioTest, LaunchCreatesAndStartsTheControllersInOrder) {
    QStringList seen;
    // Writes down which controllers have started at the moment the interface is made. The
    // controllers must already exist by then, since the hook calls them.
    delegate_.hooks.makeUserInterface = [&] {
        seen << QString("ui: hub %1, updates %2")
                    .arg(delegate_.switcher()->hub().started())
                    .arg(delegate_.updateController()->started());
    };
    alerts().onShowAlert = [&](const LYAlert &alert) {
        seen << QString("alert %1: updates %2")
                    .arg(alert.message)
                    .arg(delegate_.updateController()->started());
    };
    QDir().mkpath(LYDataFolder());
    // The damaged file makes the launch show an alert, which gives a second moment to look at.
    LYWriteTestFile(LYDataFile("layouts.json"), "{ damaged");

    launchDelegate();

    // Both moments show 0 and the checks below show the controllers started, so starting comes
    // after the interface and after the alert.
    EXPECT_EQ(seen, (QStringList{"ui: hub 0, updates 0", "alert 数据读取提示: updates 0"}));
    EXPECT_TRUE(delegate_.switcher()->hub().started());
    EXPECT_TRUE(delegate_.switcher()->hub().eventTapExists()) << "app switching is on by default";
    EXPECT_TRUE(delegate_.updateController()->started());
    ASSERT_NE(delegate_.preferences(), nullptr);
}

TEST_F(ShellWiringScenarioTest, StoredWindowsComeBackWhenTheDisplayReturnsAndAfterWake) {
    launchDelegate();
    storeAll();
    // Taken after storing, so these are the frames the layout holds.
    const QList<QRectF> home = frames();
    const QStringList before = logged(delegate_);

    // Without the external display there is no layout: nothing is restored.
    desktop().removeDisplay(external_);
    scatter();
    // Long enough for both the first check and its repeat. The log stays as it was: without a
    // matching layout not even the display change is noted.
    dispatch().advance(7);
    runWork();
    EXPECT_EQ(logged(delegate_), before);

    // The same frame, name and identifier as before, so the saved layout matches the desktop
    // again.
    external_ = desktop().addDisplay({QRectF(1512, 0, 2560, 1440), "LG", "EXTERNAL"});
    dispatch().advance(1);
    EXPECT_TRUE(delegate_.state().busy) << "the restore waits on the work queue, not on main";
    // The first window is still where scatter put it: being due is not yet being done.
    EXPECT_EQ(frames().first(), QRectF(200, 200, 640, 480));
    EXPECT_FALSE(delegate_.applicationShouldTerminate());
    EXPECT_EQ(alerts().shownAlerts().last().message, "操作尚未完成");
    runWork();
    EXPECT_EQ(frames(), home);
    EXPECT_EQ(logged(delegate_).mid(logged(delegate_).size() - 3),
              (QStringList{"显示器配置变化，核对窗口布局。", "正在恢复窗口…",
                           "恢复：成功 3，失败 0，未匹配 0，跳过 0。"}));
    dispatch().advance(6);
    runWork();
    // The repeat logs three lines, so the third from the end is the one that opens it.
    EXPECT_EQ(logged(delegate_).at(logged(delegate_).size() - 3), "自动重新核对窗口布局。");

    // Waking with the same displays still restores, after the settling time.
    scatter();
    desktop().sleep();
    desktop().wake();
    // The settling time is 2.5 seconds: after 2.4 the windows are still scattered, and 0.1 later
    // they are restored.
    dispatch().advance(2.4);
    runWork();
    EXPECT_EQ(frames().first(), QRectF(200, 200, 640, 480));
    dispatch().advance(0.1);
    runWork();
    EXPECT_EQ(frames(), home);

    EXPECT_TRUE(delegate_.applicationShouldTerminate());
}

TEST_F(ShellWiringScenarioTest, LayoutHotKeyRunsStoreAllAsTheMenuDoes) {
    QDir().mkpath(LYDataFolder());
    QJsonObject saved = document();
    // No saved layouts are needed, because the test looks only at the question that storing asks.
    saved["profiles"] = QJsonArray();
    saved["settings"] = QJsonObject{
        {"hotkeys", QJsonObject{{"storeAll", QJsonObject{{"keyCode", int(KeyS)},
                                                         {"modifiers", int(CarbonControlOption)}}}}}};
    LYWriteTestFile(LYDataFile("layouts.json"), QJsonDocument(saved).toJson());
    launchDelegate();
    // Storing from the interface starts by asking (answered "取消" here).
    const auto asked = [this] {
        // Counts by the question's text, so other alerts do not disturb the result.
        const QList<LYAlert> shown = alerts().shownAlerts();
        return std::count_if(shown.cbegin(), shown.cend(),
                             [](const LYAlert &alert) { return alert.message == "保存当前窗口为新布局？"; });
    };

    hotKeys.press(KeyS, CarbonControlOption);
    EXPECT_EQ(asked(), 0) << "never inside the hot-key dispatch";
    dispatch().runUntilIdle();
    EXPECT_EQ(asked(), 1);
}

// Through the program's own conflict chain: the app bar's combination is
// refused and not saved; another one is saved, and registered again by the
// next launch.
TEST_F(ShellWiringScenarioTest, LayoutHotKeySetOnThePageWorksAfterARestart) {
    // The fixture's own delegate_ is never launched here. Separate delegates let one be destroyed
    // and another started on the same data folder.
    const auto makeDelegate = [] {
        return std::make_unique<QYAppDelegate>(
            [](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); });
    };
    constexpr int StoreAllRow = 1;
    constexpr quint32 CarbonControlCommand = 4096 | 256;
    auto first = makeDelegate();
    first->applicationDidFinishLaunching();
    first->workspace()->commands().settings(); // the page is built when first shown
    // rows belongs to first, so apply must not be used after first.reset().
    QYLayoutHotkeys &rows = first->preferences()->hotkeys();
    // Sets the row as a user would: key, then control always on, option and command as given, and
    // then the change is applied.
    const auto apply = [&rows](bool option, bool command) {
        QComboBox *key = rows.keyPopUp(StoreAllRow);
        key->setCurrentIndex(key->findData(KeyS));
        rows.modifierBox(StoreAllRow, 0)->setChecked(true); // ⌃
        rows.modifierBox(StoreAllRow, 1)->setChecked(option);
        rows.modifierBox(StoreAllRow, 2)->setChecked(command);
        rows.applyHotkey(StoreAllRow);
    };

    // Control, option and S is refused: the modifiers alone are what calls up the app bar.
    apply(true, false);
    ASSERT_FALSE(alerts().shownAlerts().isEmpty());
    EXPECT_EQ(alerts().shownAlerts().last().detail,
              "快捷键未修改：此组合用于唤出应用条，不能同时分配给窗口或菜单操作。请使用不同的修饰键组合。\n"
              "原快捷键继续保留。");
    EXPECT_FALSE(hotKeys.registrationFor(KeyS, CarbonControlOption));
    // Control, command and S does not clash and is registered at once, without a restart.
    apply(false, true);
    ASSERT_TRUE(hotKeys.registrationFor(KeyS, CarbonControlCommand));
    first->applicationWillTerminate();
    first.reset();
    // Ending the first delegate takes its registration away, so a later one can only come from the
    // second.
    EXPECT_FALSE(hotKeys.registrationFor(KeyS, CarbonControlCommand));
    const QJsonObject stored = parse(LYReadTestFile(LYDataFile("layouts.json")));
    // The file holds the accepted combination alone; the refused one left no trace.
    EXPECT_EQ(stored["settings"]["hotkeys"].toObject(),
              (QJsonObject{{"storeAll",
                            QJsonObject{{"keyCode", int(KeyS)}, {"modifiers", int(CarbonControlCommand)}}}}));

    auto second = makeDelegate();
    second->applicationDidFinishLaunching();
    // The settings page is not opened this time, so the registration comes from the launch and the
    // saved file.
    ASSERT_TRUE(hotKeys.registrationFor(KeyS, CarbonControlCommand));
    hotKeys.press(KeyS, CarbonControlCommand);
    dispatch().runUntilIdle();
    EXPECT_EQ(alerts().shownAlerts().last().message, "保存当前窗口为新布局？");
    second->applicationWillTerminate();
}

TEST_F(ShellWiringScenarioTest, AppBarChordThroughTheDelegatesSwitcherActivatesAnApplication) {
    launchDelegate();
    dispatch().advance(1);
    LYAppSwitcher &switcher = *delegate_.switcher();
    // Stops the test here if the event tap is not ready, since the injected keys below depend on
    // it.
    ASSERT_TRUE(switcher.hub().eventTapReady());

    constexpr quint64 ControlOption = LYEventFlagControl | LYEventFlagOption;
    // Holding control and option is enough to begin the interaction, before any other key.
    events.inject(SimFlagsChanged(ControlOption));
    EXPECT_TRUE(delegate_.features().appSwitcher->interactionActive());
    QString chosen;
    // Which application has the key 2 is read from the candidates, so the test does not depend on
    // their order.
    for (const QJsonValue &entry : switcher.cachedCandidates())
        if (entry.toObject().value("assignedKey") == "2")
            chosen = entry.toObject().value("bundleID").toString();
    ASSERT_FALSE(chosen.isEmpty());
    const qint32 frontBefore = desktop().frontmostPID();
    constexpr quint16 KeyTwo = 19;
    // The key goes down and up, and then the modifiers are let go. The front application is
    // examined after the queued work has run.
    events.inject(SimKeyDown(KeyTwo, ControlOption));
    events.inject(SimKeyUp(KeyTwo, 0));
    events.inject(SimFlagsChanged(0));
    dispatch().runUntilIdle();

    ASSERT_NE(desktop().application(desktop().frontmostPID()), nullptr);
    EXPECT_EQ(desktop().application(desktop().frontmostPID())->bundleID(), chosen);
    // Guards against a choice that was already in front, which would pass the check above without
    // any activation.
    EXPECT_NE(desktop().frontmostPID(), frontBefore);
}

} // namespace
