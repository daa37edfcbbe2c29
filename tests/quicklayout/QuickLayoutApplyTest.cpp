/*
 * Drives LYQuickLayout from a press to the moved window and checks frames, diagnostic lines and
 * the count of geometry changes. A press starts work on the quick layout's serial queue, its
 * completion runs on main, and that completion takes up the waiting presses. Tests about waiting
 * presses therefore drain the serial queue alone, change the focus or the gate while the
 * completion is pending, and then let main run. QLRequestQueue and QLPreviousStack, which hold the
 * waiting presses and the frames to go back to, are also tested by themselves. The last class
 * covers the program's own widgets.
 */
#include "quicklayout/QLPreviousStack.h"
#include "quicklayout/QLRequestQueue.h"
#include "quicklayout/QuickLayoutFixture.h"
#include "support/LYTestFiles.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>
#include <memory>

namespace {

// One display whose usable area starts below the menu bar.
const QRectF Usable(0, 25, 1920, 1055);
const QRectF Start(100, 100, 800, 600);
const QRectF LeftHalf(0, 25, 960, 1055);
const QRectF RightHalf(960, 25, 960, 1055);

class QuickLayoutApplyTest : public QuickLayoutFixture {
  protected:
    // quick is a member, so it already exists when the display and the editor are added here.
    // canApply stays unset, which lets presses through.
    QuickLayoutApplyTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1920, 1080), .uuid = "MAIN"});
        editor = &desktop().launchApplication({"com.example.editor", "Editor"});
        window = &editor->addWindow({.title = "文稿", .frame = Start});
        editor->activate();
        quick.onDiagnostic = [this](const QString &line) { lines << line; };
        quick.onWindowGeometryChanged = [this] { ++geometryChanges; };
    }
    // A press and the whole action.
    void press(const QString &id) {
        quick.trigger(id);
        runWorker();
    }

    SimApplication *editor = nullptr;
    SimWindow *window = nullptr;
    LYQuickLayout quick{storePath()};
    QStringList lines;
    int geometryChanges = 0;
};

// A change, previous included, replaces the window's single entry with the frame it left. After
// the right half the entry is the full area; going back to that stores the right half, so a second
// previous swaps the two instead of reaching the left half.
TEST_F(QuickLayoutApplyTest, LeftCycleAndPreviousGoBackOneChangeAtATime) {
    press("left");
    EXPECT_EQ(window->frame(), LeftHalf);
    press("cycle");
    EXPECT_EQ(window->frame(), Usable);
    press("cycle");
    EXPECT_EQ(window->frame(), RightHalf);
    press("previous");
    EXPECT_EQ(window->frame(), Usable);
    press("previous");
    EXPECT_EQ(window->frame(), RightHalf);
    EXPECT_EQ(lines, (QStringList{"已应用：左半屏", "已应用：循环：左半屏 → 最大化 → 右半屏",
                                  "已应用：循环：左半屏 → 最大化 → 右半屏", "已应用：恢复上一次位置与大小",
                                  "已应用：恢复上一次位置与大小"}));
    EXPECT_EQ(geometryChanges, 5);
    EXPECT_EQ(quick.previous().size(), 1u) << "one entry per window";
}

// The second press finds the window at its target. It still gives its line, but it is not counted
// as a geometry change and must not replace the remembered frame, or previous would lead to the
// left half instead of Start.
TEST_F(QuickLayoutApplyTest, AWindowAlreadyThereIsNotRememberedOrReported) {
    press("left");
    press("left");
    EXPECT_EQ(lines, (QStringList{"已应用：左半屏", "已应用：左半屏"}));
    EXPECT_EQ(geometryChanges, 1);
    press("previous");
    EXPECT_EQ(window->frame(), Start) << "the frame before the first press";
}

// A window that moved but stopped short of its target (a minimum width) is
// reported, and its frame before is remembered all the same: "previous"
// brings it back.
TEST_F(QuickLayoutApplyTest, APartialMoveIsReportedAndRemembered) {
    // The left half is 960 wide, so a minimum of 1000 lets the position through but stops the
    // width.
    window->setMinimumSize(QSizeF(1000, 600));
    press("left");
    EXPECT_EQ(window->frame().topLeft(), LeftHalf.topLeft());
    EXPECT_EQ(window->frame().width(), 1000);
    EXPECT_EQ(lines, QStringList{"窗口已尝试调整，但应用的最小尺寸、边界限制或响应延迟使结果未能及时确认。"});
    EXPECT_EQ(geometryChanges, 1);

    // Start is 800 wide, so the minimum has to go before previous can reach it.
    window->setMinimumSize(QSizeF(0, 0));
    press("previous");
    EXPECT_EQ(window->frame(), Start);
}

// Planning fails before anything is written, and says why.
TEST_F(QuickLayoutApplyTest, APlanningErrorStopsTheActionWithItsOwnText) {
    press("previous");
    press("nextDisplay");
    EXPECT_EQ(lines, (QStringList{"这个窗口还没有可恢复的位置记录。", "当前只有一块显示器。"}));
    // Position and size are written separately, so the sum of both counts has to be zero to show
    // that the window was not touched.
    EXPECT_EQ(window->writeCount("AXPosition") + window->writeCount("AXSize"), 0);
    EXPECT_EQ(geometryChanges, 0);
}

TEST_F(QuickLayoutApplyTest, WindowsThatCannotBeArrangedAreReported) {
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *action;
        QString line;
    } rows[] = {
        {"dialog", [&] { editor->addWindow({.frame = Start, .subrole = "AXDialog"}); }, "left",
         "没有可调整的普通窗口，或窗口已最小化。"},
        {"minimized", [&] { window->setMinimized(true); }, "left", "没有可调整的普通窗口，或窗口已最小化。"},
        {"no focused window", [&] { editor->clearFocus(); }, "left",
         "没有可调整的普通窗口，或窗口已最小化。"},
        {"79 points wide", [&] { window->setFrame(QRectF(100, 100, 79, 600)); }, "left",
         "无法读取窗口的位置和大小。"},
        {"full screen", [&] { window->setFullScreen(true); }, "left",
         "请先退出 macOS 全屏，再调整窗口布局。"},
        {"no full screen", [&] { window->setFullScreenSettable(false); }, "fullscreen",
         "该窗口不支持切换 macOS 全屏。"},
        {"fixed position", [&] { window->setAttributeError("AXPosition", -25205); }, "left",
         "这个窗口不支持所需的位置或尺寸调整。"},
        {"untrusted", [&] { desktop().setAccessibilityTrusted(false); }, "left",
         "请在系统设置中授予岚页辅助功能权限。"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        lines.clear();
        // The frame is not put back at the end of a row, so the narrow one is undone here before
        // the next arrangement.
        window->setFrame(Start);
        row.arrange();
        press(row.action);
        EXPECT_EQ(lines, QStringList{row.line});
        // Put the world back for the next row.
        window->setMinimized(false);
        window->setFullScreen(false);
        window->setFullScreenSettable(true);
        window->setAttributeError("AXPosition", 0);
        desktop().setAccessibilityTrusted(true);
        // The dialog from the first row stays open, and clearFocus leaves no window focused, so
        // the focus has to be handed back explicitly.
        editor->focus(*window);
    }
    EXPECT_EQ(geometryChanges, 0);
}

TEST_F(QuickLayoutApplyTest, FullScreenTogglesAndNothingElseMovesAFullScreenWindow) {
    window->setFullScreen(true);
    press("fullscreen");
    EXPECT_FALSE(window->isFullScreen());
    // The toggle changes the state and not the frame, so it is reported without counting as a
    // geometry change.
    EXPECT_EQ(window->frame(), Start);
    EXPECT_EQ(lines, QStringList{"已应用：切换 macOS 全屏"});
    EXPECT_EQ(geometryChanges, 0);
}

// While an action is in flight presses wait: a newer place press replaces an
// older one of the same application, other presses queue, at most eight.
TEST_F(QuickLayoutApplyTest, PressesWaitWhileAnActionIsInFlight) {
    // Nothing is drained yet, so this press stays in flight and the ones after it have to wait.
    quick.trigger("top");
    ASSERT_TRUE(quick.applying());
    quick.trigger("left");
    quick.trigger("right");
    ASSERT_EQ(quick.pendingRequests().size(), 1u);
    EXPECT_EQ(quick.pendingRequests().requests().front().action, "right");
    // The waiting right press takes one of the eight places, so seven of these cycles fit and the
    // last is dropped without a line.
    for (int i = 0; i < 8; ++i)
        quick.trigger("cycle");
    EXPECT_EQ(quick.pendingRequests().size(), 8u) << "the ninth waiting press is dropped";
    EXPECT_TRUE(lines.isEmpty());

    runWorker();
    // Top, right, then seven cycles from the right half: left, maximize, right, left, maximize, right, left.
    EXPECT_EQ(window->frame(), LeftHalf);
    EXPECT_EQ(lines.size(), 9);
    EXPECT_EQ(quick.pendingRequests().size(), 0u);
}

TEST_F(QuickLayoutApplyTest, WaitingPressesFollowTheWindowTheyWereMadeFor) {
    quick.trigger("left");
    quick.trigger("cycle");
    // This runs the work of the left press but leaves its completion pending on main, so the focus
    // can change before the waiting cycle is taken up.
    dispatch().drain(LYQuickLayout::kQueueLabel);
    // Another window of the application took the focus meanwhile.
    SimWindow &other = editor->addWindow({.title = "另一个", .frame = QRectF(300, 300, 500, 400)});
    runWorker();
    EXPECT_EQ(lines, (QStringList{"已应用：左半屏", "活动窗口已改变，已取消排队中的布局操作。"}));
    EXPECT_EQ(other.frame(), QRectF(300, 300, 500, 400));

    // Presses for an application no longer in front are dropped.
    lines.clear();
    quick.trigger("right");
    quick.trigger("cycle");
    dispatch().drain(LYQuickLayout::kQueueLabel);
    desktop().launchApplication({"com.example.chat", "Chat"}).activate();
    runWorker();
    // A change of application is treated differently from a change of window: the waiting cycle
    // disappears without a line of its own.
    EXPECT_EQ(lines, QStringList{"已应用：右半屏"});
}

// A waiting press that starts no action (here: the gate closed meanwhile) is
// spent at once, so nothing is replayed long after it was made.
TEST_F(QuickLayoutApplyTest, DrainingGoesOnPastPressesThatStartNoAction) {
    bool open = true;
    quick.canApply = [&] { return open; };
    quick.trigger("left");
    quick.trigger("right");
    quick.trigger("cycle");
    dispatch().drain(LYQuickLayout::kQueueLabel);
    open = false;
    // The completion of left meets two waiting presses and a closed gate. Both have to go in this
    // one run; if the first refusal ended it, the cycle would stay queued and could run after the
    // later top press.
    dispatch().runUntilIdle();
    EXPECT_EQ(quick.pendingRequests().size(), 0u);
    open = true;
    press("top");
    // Half of 1055 is 527.5, rounded to 528.
    EXPECT_EQ(window->frame(), QRectF(0, 25, 1920, 528));
    EXPECT_EQ(lines, (QStringList{"已应用：左半屏", "已应用：上半屏"}));
}

TEST_F(QuickLayoutApplyTest, AClosedGateOrAModalWindowDropsThePressSilently) {
    quick.canApply = [] { return false; };
    press("left");
    // An empty hook counts as an open gate, so the next press is stopped by the modal window
    // alone.
    quick.canApply = nullptr;
    auto modal = std::make_unique<QWidget>();
    modal->setWindowModality(Qt::ApplicationModal);
    modal->show();
    press("left");
    modal.reset();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(window->frame(), Start);
}

// Scope and application of a region say where it was sampled, not which
// window it applies to.
TEST_F(QuickLayoutApplyTest, ARegionAppliesToTheFocusedWindowWhereverItWasSampled) {
    QJsonObject region = sampleRegion();
    region["scope"] = "application";
    region["bundleID"] = "com.example.editor";
    region["displayID"] = "MAIN";
    region["placement"] = "original";
    region["rect"] = sampleRect(100, 75, 1210, 756);
    // The sampled screen equals the usable area of MAIN, so the rectangle is expected back
    // unchanged.
    region["screen"] = sampleRect(0, 25, 1920, 1055);
    LYWriteTestFile(storePath(), QJsonDocument(QJsonObject{{"version", 1},
                                                           {"bindings", QJsonObject()},
                                                           {"regions", QJsonArray{region}}})
                                     .toJson());
    // A second instance is built once the file exists, because the fixture's own was built before
    // it.
    LYQuickLayout regions(storePath());
    regions.onDiagnostic = [this](const QString &line) { lines << line; };
    SimApplication &chat = desktop().launchApplication({"com.example.chat", "Chat"});
    SimWindow &chatWindow = chat.addWindow({.title = "聊天", .frame = QRectF(400, 300, 600, 500)});
    chat.activate();
    regions.trigger("sample");
    runWorker();
    EXPECT_EQ(chatWindow.frame(), QRectF(100, 75, 1210, 756));
    EXPECT_EQ(window->frame(), Start);
    EXPECT_EQ(lines, QStringList{"已应用：写作区"});
}

TEST(QuickLayoutRequestQueueTest, PlacePressesReplaceTheirPredecessorPerApplication) {
    QLRequestQueue queue;
    EXPECT_TRUE(queue.add({"left", 1, true}));
    EXPECT_TRUE(queue.add({"right", 2, true}));
    // top replaces right, the last request for application 2, and leaves application 1 alone.
    // sample does not replace top, because a cycle stands between them and its result depends on
    // the frame it starts from.
    EXPECT_TRUE(queue.add({"top", 2, true}));
    EXPECT_TRUE(queue.add({"cycle", 2, false}));
    EXPECT_TRUE(queue.add({"sample", 2, true}));
    QStringList order;
    while (const auto request = queue.takeFirst())
        order << request->action;
    EXPECT_EQ(order, (QStringList{"left", "top", "cycle", "sample"}));
}

TEST(QuickLayoutPreviousStackTest, OneEntryPerWindowAtMostAHundredOwnWindowsHeldWeakly) {
    QLPreviousStack stack;
    const LYAXElement first(7, 1);
    stack.remember(7, first, QRectF(1, 1, 100, 100));
    stack.remember(7, first, QRectF(2, 2, 100, 100));
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.frameOf(7, first), QRectF(2, 2, 100, 100));
    EXPECT_EQ(stack.frameOf(8, first), std::nullopt);
    // These 99 fill the stack to its limit of 100, with first as the oldest entry.
    for (quint64 i = 2; i <= 100; ++i)
        stack.remember(7, LYAXElement(7, i), QRectF());
    EXPECT_EQ(stack.size(), 100u);
    stack.remember(7, LYAXElement(7, 101), QRectF());
    EXPECT_EQ(stack.frameOf(7, first), std::nullopt) << "the 101st push drops the oldest";

    auto own = std::make_unique<QWidget>();
    // This push drops one more element to stay at 100, which is why closing the widget leaves 99.
    stack.remember(1, own.get(), QRectF(5, 5, 300, 200));
    EXPECT_EQ(stack.frameOf(own.get()), QRectF(5, 5, 300, 200));
    own.reset();
    EXPECT_EQ(stack.size(), 99u) << "a closed window has no entry";
}

// The program's own windows are arranged directly, on main, also without
// Accessibility permission.
class QuickLayoutOwnWindowTest : public QuickLayoutApplyTest {
  protected:
    // The base constructor has just brought the editor to the front, so the own application is
    // activated last. Permission is withdrawn so that a successful move shows it did not depend on
    // Accessibility.
    QuickLayoutOwnWindowTest() {
        desktop().setAccessibilityTrusted(false);
        own.reset(QYMakeWindow<QWidget>(QYWindowKind::Regular));
        own->setGeometry(200, 200, 640, 480);
        own->show();
        other.reset(QYMakeWindow<QWidget>(QYWindowKind::Regular));
        other->setGeometry(50, 60, 400, 300);
        other->show();
        QApplication::setActiveWindow(own.get());
        desktop().ownApplication().activate();
    }
    // The active window is reset while own still exists, as members are destroyed after this body.
    ~QuickLayoutOwnWindowTest() override { QApplication::setActiveWindow(nullptr); }

    std::unique_ptr<QWidget> own, other;
};

// A window's frame is its own area, without the frame the window system
// draws around it (here 2 points a side).
TEST_F(QuickLayoutOwnWindowTest, OrdinaryWindowsMoveAndComeBack) {
    const QRectF before = QYWindowFrame(own.get());
    const QRectF untouched = QYWindowFrame(other.get());
    press("left");
    EXPECT_EQ(QYWindowFrame(own.get()), LeftHalf);
    EXPECT_EQ(QYWindowFrame(other.get()), untouched);
    press("previous");
    EXPECT_EQ(QYWindowFrame(own.get()), before);
    press("center");
    // y is planned as 25 + (1055 - 480) / 2 = 312.5 and lands on the whole point 313; x is (1920 -
    // 640) / 2 = 640.
    EXPECT_EQ(QYWindowFrame(own.get()), QRectF(640, 313, 640, 480)) << "the size is kept exactly";
    EXPECT_EQ(lines,
              (QStringList{"已应用：左半屏", "已应用：恢复上一次位置与大小", "已应用：居中（保留大小）"}));
    EXPECT_EQ(geometryChanges, 3);
    EXPECT_EQ(window->frame(), Start);
}

TEST_F(QuickLayoutOwnWindowTest, TheMinimumSizeWinsAndIsReported) {
    own->setMinimumSize(1100, 300);
    press("left");
    EXPECT_EQ(QYWindowFrame(own.get()), QRectF(0, 25, 1100, 1055));
    EXPECT_EQ(lines,
              QStringList{"已按窗口允许的尺寸调整：1100 × 1055（目标 960 × 1055）；窗口有最小尺寸限制。"});
    // A fixed size rules out the left half but not moveTopLeft, which needs no new size.
    own->setFixedSize(700, 500);
    press("left");
    press("moveTopLeft");
    EXPECT_EQ(lines.mid(1), (QStringList{"这个窗口不支持调整大小。", "已应用：移到左上角（保留大小）"}));
    EXPECT_EQ(QYWindowFrame(own.get()), QRectF(0, 25, 700, 500));
}

TEST_F(QuickLayoutOwnWindowTest, PanelsAreNeverMoved) {
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    panel->setGeometry(10, 10, 300, 200);
    panel->show();
    // own and other are still visible, but with the panel active the action must not fall back to
    // one of them.
    QApplication::setActiveWindow(panel.get());
    press("left");
    EXPECT_EQ(panel->frameGeometry(), QRect(10, 10, 300, 200));
    EXPECT_EQ(lines, QStringList{"当前没有可调整的普通窗口。"});
    EXPECT_EQ(geometryChanges, 0);
}

} // namespace
