#include "app/QYStatusItem.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYPaths.h"
#include "focus/FDPlanRecorder.h"
#include "focus/FDSettings.h"
#include "focus/LYFocusDimmer.h"
#include "platform/sim/SimSpaces.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>

namespace {

const QString Shown = QStringLiteral("专注：已启用专注遮罩 · 65% · 每屏独立突出窗口");

// The program as it starts on a laptop with two Spaces and an external
// display, an editor on the laptop and a viewer on the external display.
class FocusDimmerScenarioTest : public DelegateScenarioFixture {
  protected:
    FocusDimmerScenarioTest() {
        laptop = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        external = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080), .uuid = "EXTERNAL"});
        desktop().spaces().addSpace(laptop);
        viewerWindow = &viewer.addWindow({.title = "Viewer", .frame = QRectF(1600, 100, 900, 700)});
        document = &editor.addWindow({.title = "Document", .frame = QRectF(100, 100, 800, 600)});
        delegate.applicationDidFinishLaunching();
        editor.activate();
        settle();
    }
    ~FocusDimmerScenarioTest() override { delegate.applicationWillTerminate(); }

    void settle() {
        while (dispatch().drain(LYFocusDimmer::kReadQueueLabel) + dispatch().runUntilIdle() > 0) {
        }
    }
    LYFocusDimmer &dimmer() { return *delegate.focusDimmer(); }
    FDPlanRecorder &panels() { return dynamic_cast<FDPlanRecorder &>(dimmer().renderer()); }
    QAction *menuItem() {
        QYStatusItem &item = delegate.workspace()->statusItem();
        item.menuNeedsUpdate();
        for (QAction *action : item.menu().actions())
            if (action->text() == "启用专注遮罩")
                return action;
        return nullptr;
    }
    QStringList focusLines() { return logged(delegate).filter(QStringLiteral("专注：")); }
    // Each dimmed context's anchor, in context order.
    QList<quint32> anchors() {
        QList<quint32> ids;
        for (const FDPlanEntry &entry : panels().plan())
            ids.append(entry.anchorID);
        return ids;
    }

    quint32 laptop = 0, external = 0;
    SimApplication &viewer = desktop().launchApplication({"com.two", "Viewer"});
    SimApplication &editor = desktop().launchApplication({"com.one", "Editor"});
    SimWindow *document = nullptr, *viewerWindow = nullptr;
    QYAppDelegate delegate{};
};

// Turned on from the status menu, the dimmer follows the focus, stands
// aside for the switcher's overlay except for the window it previews,
// pauses while the screen is locked and is stopped with the program.
TEST_F(FocusDimmerScenarioTest, FromTheMenuItFollowsTheFocusThroughOverlaysAndLocks) {
    ASSERT_TRUE(menuItem());
    EXPECT_FALSE(menuItem()->isChecked());
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Withdrawn);
    EXPECT_TRUE(focusLines().isEmpty()) << "disabled is where it started";

    menuItem()->trigger();
    settle();
    EXPECT_TRUE(menuItem()->isChecked());
    EXPECT_TRUE(QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYFocusFileName)))["enabled"].toBool());
    EXPECT_EQ(anchors(), (QList<quint32>{document->number(), viewerWindow->number()}));
    EXPECT_EQ(panels().plan().first().anchorPID, editor.pid());
    EXPECT_EQ(focusLines(), QStringList{Shown});

    // The window switcher shows its overlay: the picture holds; the window
    // it previews becomes the focus; closing it returns to the front application.
    viewer.activate();
    settle();
    const int renders = panels().renders();
    delegate.overlay().overlaySourceActive(1, true);
    settle();
    EXPECT_EQ(panels().renders(), renders);
    delegate.overlay().overlaySourcePreviewWindow(1, document->number(), editor.pid());
    settle();
    EXPECT_EQ(panels().renders(), renders + 1);
    EXPECT_EQ(dimmer().contextLeads().leads().value(panels().plan().first().screenID), document->number());
    delegate.overlay().overlaySourceActive(1, false);
    settle();
    EXPECT_EQ(panels().renders(), renders + 2);

    // A locked screen hides everything at once and keeps the Dock preview away.
    session.lockScreen();
    dispatch().advance(0.15);
    settle();
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Hidden);
    EXPECT_FALSE(delegate.gates().dockPreviewCanPresent());
    session.unlockScreen();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Shown);
    EXPECT_EQ(focusLines(), (QStringList{Shown, "专注：锁屏或休眠期间已撤下遮罩", Shown}));

    delegate.applicationWillTerminate();
    EXPECT_EQ(focusLines().last(), "专注：专注遮罩已停止");
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Discarded);
}

// With the program's own window in front the focus is that window, read
// from the program itself rather than through Accessibility; without a
// window of its own to light, the panels go after the short grace.
TEST_F(FocusDimmerScenarioTest, TheProgramsOwnWindowIsItsOwnFocus) {
    menuItem()->trigger();
    settle();
    QWidget *window = delegate.workspace()->workspace().window();
    QApplication::setActiveWindow(window);
    delegate.applicationShouldHandleReopen();
    settle();
    ASSERT_EQ(desktop().frontmostPID(), desktop().ownApplication().pid());
    const qint32 own = desktop().ownApplication().pid();
    const int calls = desktop().accessibilityCalls(own);
    dimmer().windowGeometryDidChange();
    settle();
    ASSERT_FALSE(panels().plan().isEmpty());
    EXPECT_EQ(panels().plan().first().anchorPID, own);
    EXPECT_EQ(desktop().accessibilityCalls(own), calls);

    // The timer ticks every 0.15 s and skips the first two after the quiet
    // render; the third notices, and the grace of 0.35 s is over at the sixth.
    QApplication::setActiveWindow(nullptr);
    dispatch().advance(0.8);
    settle();
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Shown);
    dispatch().advance(0.15);
    settle();
    EXPECT_EQ(panels().state(), FDPlanRecorder::State::Withdrawn);
    EXPECT_EQ(focusLines().last(), "专注：当前没有可用窗口，已撤下遮罩");
}

} // namespace
