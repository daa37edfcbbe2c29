/*
 * Drives the layouts page as a user would, by clicking its two save buttons, and follows the work
 * behind them up to the engine's profiles and the log lines. A click first asks through an alert
 * whose answer is queued beforehand; the work then waits until finishQueue runs it, which lets a
 * test look at the busy state in between. Storing the active window adds a countdown, which tests
 * move forward with dispatch().advance, and a second question before the write.
 */
#include "LayoutsPageFixture.h"
#include "base/QYIsolatedName.h"
#include "ui/QYLabel.h"

#include <QFile>
#include <QTableWidget>

namespace {

class WindowStoringTest : public LayoutsPageTest {
  protected:
    // The terminal starts last, so a test that wants the editor in front has to activate it.
    WindowStoringTest() {
        editor = launch("com.example.editor", "编辑器", QRectF(100, 80, 900, 700)).pid();
        launch("com.example.terminal", "终端", QRectF(300, 200, 640, 420));
    }

    qint32 editor = 0;

    // A layout of this configuration holding the editor's rule, selected.
    void selectLayoutWithEditorRule() {
        engine.profiles() =
            QJsonArray{profile("L", currentFingerprint(), {rule("R1", "com.example.editor", "编辑器")})};
        page.refresh();
    }

    // Starts a pick through the page's button, answering "开始选取".
    void startPick() {
        // The answer has to be queued before the click, because the question is asked during it; 0
        // picks the first button.
        alerts.answerNextAlert(0);
        page.saveActiveButton()->click();
        // A failed assertion here leaves this helper only, not the calling test.
        ASSERT_TRUE(storing->pickingWindow());
    }
};

TEST_F(WindowStoringTest, StoringAllWindowsCreatesTheLayoutAndListsItsRules) {
    page.refresh();
    alerts.answerNextAlert(0);
    page.saveButton()->click();

    ASSERT_EQ(alerts.shownAlerts().size(), 1);
    EXPECT_EQ(alerts.shownAlerts()[0].message, "保存当前窗口为新布局？");
    EXPECT_EQ(alerts.shownAlerts()[0].buttons, QStringList({"保存新布局", "取消"}));
    // The click has only queued the work: until finishQueue runs it, the page is busy and a second
    // save is blocked.
    EXPECT_TRUE(busy);
    EXPECT_EQ(logs.value(0), "正在读取窗口位置…");
    EXPECT_FALSE(page.saveButton()->isEnabled());

    finishQueue();
    EXPECT_FALSE(busy);
    EXPECT_EQ(logs.last(), "已保存 2 个应用的统一布局，适用于各应用所有普通窗口。");
    ASSERT_EQ(engine.profiles().size(), 1);
    EXPECT_TRUE(QFile::exists(engine.dataURL()));
    EXPECT_EQ(page.selectedRow(), 0);
    EXPECT_EQ(page.recordTable()->rowCount(), 2);
    EXPECT_EQ(page.countLabel()->text(), "已选 0 / 2 项");
    EXPECT_EQ(page.saveButton()->text(), "更新此布局…");
    EXPECT_TRUE(page.emptyLabel()->isHidden());
}

// With only another configuration's layout, selected, the save creates this
// configuration's layout and the page moves to it: the success line sits
// above the rules just saved, not above the other layout's.
TEST_F(WindowStoringTest, SavingANewLayoutSelectsItInPlaceOfTheOneSelectedBefore) {
    // Three rules here against two running applications: a count of 2 later can come only from the
    // new layout.
    engine.profiles() = QJsonArray{profile(
        "OTHER", "elsewhere",
        {rule("O1", "com.example.mail"), rule("O2", "com.example.notes"), rule("O3", "com.example.music")})};
    page.refresh();
    ASSERT_EQ(page.selectedRow(), 0);
    alerts.answerNextAlert(0);
    page.saveButton()->click();
    // A layout is selected, yet the question is about a new one, since its fingerprint is not the
    // current configuration's.
    ASSERT_EQ(alerts.shownAlerts().value(0).message, "保存当前窗口为新布局？");
    finishQueue();

    ASSERT_EQ(engine.profiles().size(), 2);
    EXPECT_EQ(logs.last(), "已保存 2 个应用的统一布局，适用于各应用所有普通窗口。");
    EXPECT_EQ(page.selectedRow(), 1);
    EXPECT_EQ(page.profileTitle()->text(), "1 台显示器");
    EXPECT_TRUE(page.profileDetail()->text().startsWith("当前显示配置"))
        << page.profileDetail()->text().toStdString();
    ASSERT_EQ(page.recordTable()->rowCount(), 2);
    EXPECT_EQ(page.countLabel()->text(), "已选 0 / 2 项");
    EXPECT_EQ(page.saveButton()->text(), "更新此布局…");
}

TEST_F(WindowStoringTest, UpdatingAsksWithTheRuleCountAndACancelReadsNothing) {
    selectLayoutWithEditorRule();
    page.saveButton()->click(); // no answer queued: "取消"
    ASSERT_EQ(alerts.shownAlerts().size(), 1);
    EXPECT_EQ(alerts.shownAlerts()[0].message, "更新“布局 L”布局？");
    EXPECT_TRUE(alerts.shownAlerts()[0].detail.contains("替换此布局现有的 1 条应用规则"));
    EXPECT_FALSE(busy);
    // The count proves that the question comes before the windows are read.
    EXPECT_EQ(capture.storeAllCalls, 0);
}

TEST_F(WindowStoringTest, RefusalsBeforeAnythingStartsChangeNothing) {
    selectLayoutWithEditorRule();
    editorVisible = true;
    page.saveButton()->click();
    page.saveActiveButton()->click();
    EXPECT_EQ(messages, QStringList({"请先完成编辑|保存或取消当前编辑后，再保存窗口布局。",
                                     "请先完成编辑|保存或取消当前编辑后，再添加活动窗口。"}));

    editorVisible = false;
    messages.clear();
    engine.profiles() = QJsonArray{profile("OTHER", "elsewhere")};
    page.refresh();
    page.saveActiveButton()->click();
    EXPECT_EQ(messages.value(0).section('|', 0, 0), "显示配置不匹配");

    busy = true; // another operation runs: both do nothing and show nothing
    messages.clear();
    // Called directly, as a click on a disabled button would do nothing and so would not test the
    // check made here.
    storing->storeAll();
    storing->storeActiveWindow();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(alerts.shownAlerts().isEmpty());
    EXPECT_EQ(capture.storeAllCalls + capture.focusedWindowCalls, 0);
}

TEST_F(WindowStoringTest, PickAfterTheCountdownStoresTheFrontWindow) {
    selectLayoutWithEditorRule();
    startPick();
    EXPECT_TRUE(busy);
    EXPECT_EQ(page.saveActiveButton()->text(), "取消选取");
    EXPECT_TRUE(page.saveActiveButton()->isEnabled());
    EXPECT_FALSE(page.profileTable()->isEnabled());

    // The first line appears at once and one more after each second: at 4 seconds there are five,
    // counting 5 down to 1.
    dispatch().advance(4);
    EXPECT_EQ(logs.size(), 5);
    EXPECT_EQ(logs.value(0), "请切换到目标窗口：5 秒后读取，点击“取消选取”可取消。");
    EXPECT_EQ(logs.value(4), "请切换到目标窗口：1 秒后读取，点击“取消选取”可取消。");

    // The switch comes after 4 of the 5 seconds; the rule stored for it shows that the front
    // window is read at the end of the countdown, not at its start.
    launch("com.example.notes", "笔记", QRectF(40, 60, 500, 400)); // the user switches to it
    dispatch().advance(1);
    EXPECT_EQ(logs.last(), "正在读取目标活动窗口…");
    EXPECT_FALSE(page.saveActiveButton()->isEnabled());
    // The first run reads the window and asks for confirmation; the write is queued only after the
    // answer, so a second run is needed.
    finishQueue();
    EXPECT_EQ(confirmations, QStringList({"新增“" + QYIsolatedName("笔记") + "”的窗口状态到“布局 L”？"}));
    finishQueue();

    EXPECT_FALSE(busy);
    EXPECT_EQ(logs.last(),
              "已新增 " + QYIsolatedName("笔记") + " 的活动窗口到“布局 L”；其他应用与布局保留。");
    const QJsonArray rules = engine.profiles()[0].toObject().value("windows").toArray();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[1].toObject().value("bundleID"), "com.example.notes");
    EXPECT_EQ(rules[1].toObject().value("x").toDouble(), 40);
    EXPECT_EQ(page.saveActiveButton()->text(), "保存活动窗口到此布局…");
    EXPECT_TRUE(page.profileTable()->isEnabled());
    EXPECT_EQ(page.recordTable()->rowCount(), 2);
}

TEST_F(WindowStoringTest, PickOfAnApplicationWithARuleAsksToReplaceIt) {
    selectLayoutWithEditorRule();
    desktop().application(editor)->activate();
    startPick();
    dispatch().advance(5);
    finishQueue();
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].startsWith("覆盖“" + QYIsolatedName("编辑器") + "”"));
    finishQueue();
    EXPECT_EQ(logs.last(),
              "已更新 " + QYIsolatedName("编辑器") + " 的活动窗口到“布局 L”；其他应用与布局保留。");
}

TEST_F(WindowStoringTest, CancellingDuringTheCountdownStoresNothing) {
    selectLayoutWithEditorRule();
    const QJsonArray before = engine.profiles();
    startPick();
    // At 4.9 seconds the read is still 0.1 seconds away, so the cancel is in time.
    dispatch().advance(4.9);
    page.saveActiveButton()->click(); // now titled "取消选取"
    EXPECT_EQ(logs.last(), "已取消活动窗口选取，未修改布局。");
    EXPECT_FALSE(busy);
    EXPECT_EQ(page.saveActiveButton()->text(), "保存活动窗口到此布局…");

    const qsizetype lines = logs.size();
    dispatch().advance(1); // the 5-second step finds a newer generation
    EXPECT_EQ(logs.size(), lines);
    EXPECT_EQ(dispatch().pendingCount("local.lanye.operations"), 0);
    EXPECT_EQ(capture.focusedWindowCalls, 0);
    EXPECT_EQ(engine.profiles(), before);
}

TEST_F(WindowStoringTest, EndsOfAPickThatStoreNothing) {
    struct Case {
        const char *name;
        std::function<void()> during;
        bool confirm;
        QString lastLog;
    };
    const Case cases[] = {
        {"session lost", [this] { sessionActive = false; }, true, "当前会话不可用，已取消保存活动窗口。"},
        {"refused", [] {}, false, "已取消保存活动窗口，未修改布局。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round sets the layout, the session and the answer anew, so the lost session of the
        // first does not reach the second.
        selectLayoutWithEditorRule();
        const QJsonArray before = engine.profiles();
        sessionActive = true;
        confirmAnswer = c.confirm;
        startPick();
        // Runs after the pick has started, so the session is lost during the countdown and not
        // before it. That row would confirm if asked, which shows that the session alone stops the
        // pick.
        c.during();
        dispatch().advance(5);
        finishQueue();
        EXPECT_EQ(logs.last(), c.lastLog);
        EXPECT_FALSE(busy);
        EXPECT_FALSE(storing->pickingWindow());
        EXPECT_EQ(capture.storeWindowCalls, 0);
        EXPECT_EQ(engine.profiles(), before);
    }
}

} // namespace
