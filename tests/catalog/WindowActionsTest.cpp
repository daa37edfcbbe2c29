/*
 * Checks what performAction() does to the windows of a simulated application, Notes, and to a real
 * QWidget of the program itself. act() finds a window by title, runs one action, settles and
 * returns the answer, which text() turns into a comparable string. Steps within a test build on
 * each other, since a window left in full screen or minimized shapes what follows, so their order
 * matters.
 */
#include "catalog/CatalogFixture.h"
#include "catalog/LYWindowAction.h"
#include "catalog/LYWindowError.h"
#include "platform/Accessibility.h"
#include "ui/QYApplicationTermination.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>

namespace {

// The answer is an index into screens. A frame from x 90 to 140 has 10 points on the first and 40
// on the second, so 1 wins; from 75 to 125 it is 25 each and the lower index stays.
TEST(WindowActionsOverlapTest, LargestOverlapWinsTheFirstOnATieAndWhenNothingOverlaps) {
    const QList<QRectF> screens{QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100)};
    struct Case {
        const char *name;
        QRectF frame;
        QList<QRectF> screens;
        std::optional<qsizetype> chosen;
    };
    const Case cases[] = {
        {"inside the first", QRectF(10, 10, 50, 50), screens, 0},
        {"mostly on the second", QRectF(90, 10, 50, 50), screens, 1},
        {"split evenly: the first", QRectF(75, 10, 50, 50), screens, 0},
        {"nowhere: the first", QRectF(500, 500, 50, 50), screens, 0},
        {"unusable frame: the first", QRectF(120, 10, 1, 50), screens, 0},
        {"no screens", QRectF(10, 10, 50, 50), {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LYLargestOverlapScreen(c.frame, c.screens), c.chosen);
    }
}

// Two displays side by side, each with a 25-point menu bar; Notes' Draft on the first.
class WindowActionsTest : public CatalogFixture {
  protected:
    struct Outcome {
        int completions = 0;
        std::optional<LYError> error;
    };

    WindowActionsTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
    }
    // The road can hold a reference to a test's local variable, so it must not outlive the test.
    ~WindowActionsTest() override { QYSetTerminationRoad(nullptr); }

    LYWindowItemRef item(const QString &title) { return listed(catalog, title); }
    // The callback shares ownership of the outcome, so even an answer after the return would write
    // to live memory.
    Outcome act(const QString &action, const QString &title) {
        auto outcome = std::make_shared<Outcome>();
        catalog.performAction(action, item(title), [outcome](const std::optional<LYError> &error) {
            ++outcome->completions;
            outcome->error = error;
        });
        settle();
        EXPECT_EQ(outcome->completions, 1) << action.toStdString();
        return *outcome;
    }
    static QString text(const Outcome &outcome) { return outcome.error ? outcome.error->description : "ok"; }

    // Member initializers run before the constructor body, so Notes and its window exist before
    // the displays are added.
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimWindow &draft = notes.addWindow({.title = "Draft", .frame = QRectF(200, 150, 600, 400)});
    LYWindowCatalog catalog;
};

// Maximizing fills the display below its menu bar: 982 - 25 = 957 high on the first, 1080 - 25 =
// 1055 on the second.
TEST_F(WindowActionsTest, ActionsOnAnotherApplicationsWindow) {
    EXPECT_EQ(text(act("maximize", "Draft")), "ok");
    EXPECT_EQ(draft.frame(), QRectF(0, 25, 1512, 957));
    // Straddling both displays, mostly on the second: maximized there.
    draft.setFrame(QRectF(1300, 100, 600, 400));
    // From x 1300 to 1900, 212 points lie on the first display and 388 on the second.
    EXPECT_EQ(text(act("maximize", "Draft")), "ok");
    EXPECT_EQ(draft.frame(), QRectF(1512, 25, 1920, 1055));

    EXPECT_EQ(text(act("fullscreen", "Draft")), "ok");
    EXPECT_TRUE(draft.isFullScreen());
    EXPECT_EQ(text(act("maximize", "Draft")), "请先退出全屏，再最大化窗口。");
    EXPECT_EQ(text(act("fullscreen", "Draft")), "ok");
    EXPECT_FALSE(draft.isFullScreen());

    EXPECT_EQ(text(act("minimize", "Draft")), "ok");
    EXPECT_TRUE(draft.isMinimized());
    EXPECT_EQ(text(act("close", "Draft")), "ok");
    EXPECT_TRUE(draft.isClosed());

    // Draft is closed by now; the refused close leaves Palette open for the steps after it.
    notes.addWindow({.title = "Palette", .closeButton = false});
    EXPECT_EQ(text(act("close", "Palette")), "该窗口没有可用的关闭按钮。");
    desktop().window(item("Palette")->windowID)->setAttributeError("AXMinimized", LYAXErrorFailure);
    EXPECT_EQ(text(act("minimize", "Palette")), "应用未支持该操作，或系统未允许执行（AX -25200）。");

    EXPECT_EQ(text(act("hideApp", "Palette")), "ok");
    EXPECT_TRUE(notes.isHidden());
    // Comes last because it ends the application the other actions need.
    EXPECT_EQ(text(act("quitApp", "Palette")), "ok");
    EXPECT_TRUE(notes.isTerminated());
}

TEST_F(WindowActionsTest, OnlyTheSevenActionsExist) {
    const LYWindowItemRef target = item("Draft");
    for (const QString name : {"forceQuit", "Close", ""}) {
        std::optional<LYError> error;
        int completions = 0;
        // Capturing loop locals by reference works because the refusal arrives inside the call.
        catalog.performAction(name, target, [&](const std::optional<LYError> &e) {
            ++completions;
            error = e;
        });
        EXPECT_EQ(completions, 1); // at once
        EXPECT_EQ(error->code, LYWindowErrorUnsupportedAction) << name.toStdString();
        EXPECT_EQ(error->description, "不支持该窗口操作。");
    }
    EXPECT_EQ(LYWindowActions.size(), 7);
}

TEST_F(WindowActionsTest, ActionsOnTheProgramsOwnWindow) {
    // The widget is read again after the close action, so closing must hide it without deleting
    // it.
    std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    own->setWindowTitle("岚页设置");
    own->setGeometry(300, 200, 640, 480);
    own->show();

    EXPECT_EQ(text(act("maximize", "岚页设置")), "ok");
    EXPECT_EQ(QYWindowFrame(own.get()), QRectF(0, 25, 1512, 957));
    EXPECT_EQ(text(act("fullscreen", "岚页设置")), "ok");
    EXPECT_TRUE(own->isFullScreen());
    EXPECT_EQ(text(act("maximize", "岚页设置")), "请先退出全屏，再最大化窗口。");
    EXPECT_EQ(text(act("fullscreen", "岚页设置")), "ok");
    // Off every screen: no display to maximize onto.
    QYSetWindowFrame(own.get(), QRectF(5000, 5000, 300, 200));
    // LYLargestOverlapScreen would choose the first screen here; the program's own window gets an
    // error instead.
    EXPECT_EQ(text(act("maximize", "岚页设置")), "未找到可用显示器。");
    EXPECT_EQ(text(act("minimize", "岚页设置")), "ok");
    EXPECT_TRUE(own->isMinimized());
    EXPECT_EQ(text(act("hideApp", "岚页设置")), "ok");
    EXPECT_TRUE(desktop().ownApplication().isHidden());
    desktop().ownApplication().unhide();

    // Quit: success first, then the program's own road out on the next turn.
    int terminations = 0;
    // Counts the calls, so quitting does not end the test process.
    QYSetTerminationRoad([&] { ++terminations; });
    auto outcome = std::make_shared<Outcome>();
    // Bypasses act(), whose settle() would hide whether the answer arrives within the call and
    // before the road is taken.
    catalog.performAction("quitApp", item("岚页设置"), [&](const std::optional<LYError> &error) {
        ++outcome->completions;
        EXPECT_EQ(terminations, 0);
        outcome->error = error;
    });
    EXPECT_EQ(outcome->completions, 1);
    dispatch().runMainTurn();
    EXPECT_EQ(terminations, 1);

    // Still minimized from above, so it is restored before the close is checked.
    own->showNormal();
    EXPECT_EQ(text(act("close", "岚页设置")), "ok");
    EXPECT_FALSE(own->isVisible());
}

} // namespace
