/*
 * Drives the switcher's settings page as a user would and checks that the page, the status menu
 * and the stored JSON agree. Clicks go straight to the widgets, while recorded keys and the click
 * in the system's pane go through the simulated input. Widgets, menu item and file are fetched
 * anew by the helpers for each check, so a test sees the present state and not one kept from
 * before a change.
 */
#include "app/QYAppDelegate.h"
#include "app/QYStatusItem.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYPaths.h"
#include "desktop/SimInput.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorldState.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

namespace {

// The program launched on the simulated desktop, its workspace on the window
// switcher's page.
class WindowSwitcherPageScenarioTest : public DelegateScenarioFixture {
  protected:
    WindowSwitcherPageScenarioTest() {
        // The display is there before the launch. No settings are written, and the first test
        // relies on the switcher starting disabled.
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        delegate.applicationDidFinishLaunching();
        delegate.workspace()->commands().showWindowSwitcherSettings();
    }
    ~WindowSwitcherPageScenarioTest() override { delegate.applicationWillTerminate(); }

    QWidget *page() { return delegate.workspace()->workspace().page(QYWorkspaceWindow::WindowSwitcher); }
    QCheckBox *enabledBox() { return page()->findChild<QCheckBox *>("enabled"); }
    QAction *menuItem() {
        QYStatusItem &item = delegate.workspace()->statusItem();
        // Brings the menu up to date before it is searched, so the check mark shows the current
        // setting. Callers ask again after each change instead of keeping the action.
        item.menuNeedsUpdate();
        for (QAction *action : item.menu().actions())
            if (action->text() == "启用窗口切换")
                return action;
        // Reached when no action has the text; the first test asserts against it before using the
        // item.
        return nullptr;
    }
    QJsonObject stored() {
        // Read from disk on each call, so the checks concern what was saved. Content that is not
        // valid JSON gives an empty object, whose undefined values equal neither true nor false.
        return QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYWindowSwitcherFileName))).object();
    }

    QYAppDelegate delegate;
};

TEST_F(WindowSwitcherPageScenarioTest, PageAndStatusMenuShareTheSettingsFile) {
    ASSERT_EQ(delegate.workspace()->workspace().currentSection(), QYWorkspaceWindow::WindowSwitcher);
    ASSERT_NE(enabledBox(), nullptr);
    EXPECT_FALSE(enabledBox()->isChecked());
    EXPECT_EQ(page()->findChild<QPushButton *>("all")->text(), "⌘Tab（Ctrl+Tab）");

    QMainWindow *window = delegate.workspace()->workspace().window();
    window->resize(1000, 720);
    window->grab().save(LYGrabFolder(home()) + "/window-switcher-page.png");

    // The queues are not run between the click and the checks, so the file must be written, and
    // the menu must follow, without any further dispatch.
    enabledBox()->click();
    EXPECT_EQ(stored().value("enabled"), QJsonValue(true));
    ASSERT_NE(menuItem(), nullptr);
    EXPECT_TRUE(menuItem()->isChecked());

    // The same in the other direction: the menu item writes the setting and the page's box
    // follows.
    menuItem()->trigger();
    EXPECT_EQ(stored().value("enabled"), QJsonValue(false));
    EXPECT_FALSE(enabledBox()->isChecked());
}

// The user clicks a shortcut button and presses keys: they come through the
// simulated event stream and the event hub, as any key does.
TEST_F(WindowSwitcherPageScenarioTest, ATriggerIsRecordedFromTheKeysThePagePrompts) {
    QPushButton *all = page()->findChild<QPushButton *>("all");
    ASSERT_NE(all, nullptr);
    all->click();
    // Looked up again, so the check holds even if the click made the page replace its buttons.
    all = page()->findChild<QPushButton *>("all");
    EXPECT_EQ(all->text(), "请按快捷键（Esc 取消）");
    EXPECT_TRUE(delegate.windowSwitcher()->interactionActive());

    // Recording starts before the first key, otherwise a key that slipped through early would go
    // unnoticed.
    const auto delivered = events.recordDelivered();
    events.inject(SimFlagsChanged(LYEventFlagOption));
    events.inject(SimKeyDown(50, LYEventFlagOption)); // ⌥`
    events.inject(SimKeyUp(50, LYEventFlagOption));
    events.inject(SimFlagsChanged(0));
    dispatch().runUntilIdle();
    EXPECT_EQ(stored().value("all").toObject().value("key"), QJsonValue(50));
    // The flag is compared as a double because JSON numbers are held that way.
    EXPECT_EQ(stored().value("all").toObject().value("modifiers"), QJsonValue(double(LYEventFlagOption)));
    EXPECT_EQ(page()->findChild<QPushButton *>("all")->text(), "⌥`（Alt+`）");
    EXPECT_FALSE(delegate.windowSwitcher()->interactionActive());
    // Only the key itself is looked for; the changes of the modifier are not part of this check.
    EXPECT_TRUE(std::none_of(delivered->begin(), delivered->end(), [](const InputEvent &event) {
        return event.keyCode == 50;
    })) << "the recorded key reached no application";
}

// The page's link opens the system's screen-recording pane; the user turns
// the program's switch there, and the page's permission line follows.
TEST_F(WindowSwitcherPageScenarioTest, ThePermissionLineFollowsTheSwitchInThePaneTheLinkOpens) {
    const auto line = [this] { return page()->findChild<QLabel *>("permissionStatus")->text(); };
    EXPECT_EQ(line(), "已允许窗口缩略图预览");
    for (QPushButton *button : page()->findChildren<QPushButton *>())
        if (button->text() == "屏幕录制权限…")
            button->click();
    // A snapshot taken after the click. It is kept in a variable because pane refers to a window
    // in it.
    const SimWorldState world = SimWorldState::read(desktop());
    const SimWorldState::Window *pane = world.focusedWindow();
    ASSERT_TRUE(pane && pane->paneRow);
    EXPECT_EQ(pane->title, "屏幕录制");

    SimInput input(desktop());
    // The switch's frame is relative to the pane, so the pane's corner is added. With a pane at
    // 100, 50 and a switch centred at 300, 80 the press lands at 400, 130.
    const QPointF toggle = pane->frame.topLeft() + SimPaneSwitchFrame(pane->frame.size()).center();
    input.press(toggle, 0);
    input.release(toggle, 0);
    // The line is read again only after the clock has moved and the main queue has run.
    dispatch().advance(1);
    dispatch().runUntilIdle();
    EXPECT_EQ(line(), "尚未允许屏幕录制：目前只显示图标与标题");
}

} // namespace
