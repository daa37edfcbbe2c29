/*
 * Opens the simulated settings application's panes by URL, clicks their switch, and checks both
 * the permission the program sees and the row the world shows. Windows are read from the world
 * again after each click, because a copy taken earlier does not follow the change. Placement is
 * tested twice: by opening a pane beside one of the program's own windows, and by calling the
 * placement function directly with plain rectangles.
 */
#include "SimDesktopTest.h"

#include "platform/OwnWindows.h"
#include "platform/ScreenCapture.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimWorldState.h"

#include <functional>

namespace {

// The two addresses differ only after the question mark, so that part alone selects the pane.
const QString kAccessibilityURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
const QString kScreenCaptureURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");

// The system's settings application as the program's permission buttons
// reach it: through the workspace's URL opening.
class SimSystemSettingsTest : public SimDesktopTest {
  protected:
    SimWorldState state() { return SimWorldState::read(desktop()); }
    // The settings application's windows, front to back.
    QList<SimWorldState::Window> settingsWindows() {
        QList<SimWorldState::Window> windows;
        for (const SimWorldState::Window &window : state().windows)
            if (window.application == SimSystemSettings::kBundleID)
                windows << window;
        return windows;
    }
    // The switch's frame comes from the window's size alone, so the point counts from the window's
    // own corner, wherever the pane stands. The result tells whether the click met the switch.
    bool clickSwitch(const SimWorldState::Window &window) {
        return desktop().systemSettings().click(window.number,
                                                SimPaneSwitchFrame(window.frame.size()).center());
    }
};

TEST_F(SimSystemSettingsTest, EachPaneOpensInFrontInTheOneSettingsWindowAndItsSwitchTurnsItsPermission) {
    const struct {
        QString url, title;
        std::function<bool()> allowed;
    } panes[] = {
        {kAccessibilityURL, "辅助功能", [this] { return ax().isProcessTrusted(); }},
        {kScreenCaptureURL, "屏幕录制", [] { return LYPlatform().screenCapture().preflightAccess(); }},
    };
    for (const auto &pane : panes) {
        SCOPED_TRACE(pane.title.toStdString());
        ASSERT_TRUE(workspace().openURL(pane.url));
        const QList<SimWorldState::Window> windows = settingsWindows();
        // Both panes open in the same world, so a single window after the second opening proves
        // that the first one was reused.
        ASSERT_EQ(windows.size(), 1);
        const SimWorldState::Window window = windows.first();
        EXPECT_EQ(window.title, pane.title);
        EXPECT_EQ(state().frontmost()->bundleID, SimSystemSettings::kBundleID);
        EXPECT_EQ(state().focusedWindow()->number, window.number);
        ASSERT_TRUE(window.paneRow);
        EXPECT_EQ(window.paneRow->application, "岚页");
        EXPECT_TRUE(window.paneRow->on);

        const quint64 changes = desktop().changeCount();
        EXPECT_TRUE(clickSwitch(window));
        EXPECT_FALSE(pane.allowed());
        EXPECT_FALSE(settingsWindows().first().paneRow->on);
        EXPECT_GT(desktop().changeCount(), changes) << "the viewer redraws the switch";
        EXPECT_TRUE(clickSwitch(window));
        EXPECT_TRUE(pane.allowed());
        EXPECT_TRUE(settingsWindows().first().paneRow->on);

        // Only the switch turns it.
        EXPECT_FALSE(desktop().systemSettings().click(window.number, QPointF(30, 10)));
        EXPECT_TRUE(pane.allowed());
    }
    // The address matches the others up to the pane's name, so it must be refused by that name,
    // even with the settings window already open.
    EXPECT_FALSE(
        workspace().openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"))
        << "a pane the simulation does not have";
}

// A world that lists the settings application launches its own, whose first
// window becomes the pane; it opens again after it quit.
TEST_F(SimSystemSettingsTest, TheWorldsSettingsApplicationIsLaunchedAndReopenedAfterItQuits) {
    // Must come before the opening: this is the path openedPaths() reports once the world's own
    // application is launched.
    desktop().workspace().installApplication(
        {.bundleID = SimSystemSettings::kBundleID, .name = "系统设置", .path = "/System/Settings.app"});
    ASSERT_TRUE(workspace().openURL(kScreenCaptureURL));
    EXPECT_EQ(desktop().workspace().openedPaths(), QStringList{"/System/Settings.app"});
    ASSERT_EQ(settingsWindows().size(), 1);
    EXPECT_EQ(settingsWindows().first().frame.size(), SimSystemSettings::kPaneSize);

    ASSERT_TRUE(workspace().terminate(settingsWindows().first().pid));
    EXPECT_TRUE(settingsWindows().isEmpty());
    ASSERT_TRUE(workspace().openURL(kAccessibilityURL));
    ASSERT_EQ(settingsWindows().size(), 1);
    EXPECT_EQ(settingsWindows().first().title, "辅助功能");
    EXPECT_TRUE(settingsWindows().first().paneRow);
}

// The program's own windows are real windows over the simulated desktop: the
// pane opens where they leave it in view.
TEST_F(SimSystemSettingsTest, ThePaneOpensClearOfTheProgramsOwnWindows) {
    const QRectF workspaceWindow(600, 200, 760, 600); // over the middle of the display
    // Shown before the address is opened, as the pane's place is chosen against the windows
    // already there.
    desktop().ownWindows().windowShown({.title = "岚页", .frame = workspaceWindow});
    ASSERT_TRUE(workspace().openURL(kAccessibilityURL));
    ASSERT_EQ(settingsWindows().size(), 1);
    const QRectF pane = settingsWindows().first().frame;
    EXPECT_FALSE(pane.intersects(workspaceWindow));
    EXPECT_TRUE(state().displays.first().visibleFrame.contains(pane));
}

TEST_F(SimSystemSettingsTest, APlaceCoversAsLittleOfTheWindowsToAvoidAsTheAreaAllows) {
    const QRectF visible(0, 25, 1500, 900);
    const QSizeF size(480, 320);
    // In the second case the window to avoid spans x 600 to 1200 and y 100 to 700. That leaves 300
    // on its right, 75 above and 225 below, so a pane of 480 by 320 fits only on the left: 108 +
    // 480 = 588, a gap of 12. In the third the free strips are 100 wide, so at least 380 of the
    // pane's width is covered, which its current place already achieves. In the fourth, 1500 - 480
    // = 1020 and 925 - 320 = 605.
    const struct {
        const char *name;
        QRectF current;
        QList<QRectF> avoid;
        QRectF expected;
    } cases[] = {
        {"in the clear stays",
         QRectF(QPointF(20, 40), size),
         {QRectF(600, 100, 600, 600)},
         QRectF(QPointF(20, 40), size)},
        {"covering goes beside",
         QRectF(QPointF(700, 300), size),
         {QRectF(600, 100, 600, 600)},
         QRectF(QPointF(108, 100), size)},
        {"no room covers the least",
         QRectF(QPointF(0, 25), size),
         {QRectF(100, 25, 1300, 900)},
         QRectF(QPointF(0, 25), size)},
        {"off the area comes inside", QRectF(QPointF(1400, 800), size), {}, QRectF(QPointF(1020, 605), size)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SimSystemSettings::placeClear(c.current, visible, c.avoid), c.expected);
    }
}

} // namespace
