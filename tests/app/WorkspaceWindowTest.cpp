/*
 * Drives the workspace window through its buttons, its sections and by closing or hiding it, then
 * checks the visible page, the Dock icon state, the saved frame and the layout list. The fixture
 * builds the engine, the layouts page and the window on one simulated display. Hooks connect them
 * to plain members such as busy and sheet, so a test changes the surroundings by assigning a
 * member. Notices and cancelled overlays are counted in the same way.
 */
#include "../layouts/SimCapture.h"
#include "app/QYMainMenu.h"
#include "app/QYWorkspaceToolbar.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYNotificationCenter.h"
#include "base/LYPaths.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "platform/WindowServer.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFixture.h"
#include "ui/LYNavigationButton.h"
#include "ui/QYFont.h"
#include "ui/QYOwnWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace {

class WorkspaceWindowTest : public LYTestFixture {
  protected:
    WorkspaceWindowTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        // Registered before the shell is built, so a notice sent during the build is counted too.
        // Tests therefore compare with a count taken just before their own step.
        LYNotificationCenter::defaultCenter().addObserver(QYWorkspaceWindow::kWillActivateNotification,
                                                          nullptr,
                                                          [this](const LYNotification &) { ++willActivate; });
        workspace.makeUnifiedShell();
    }

    QYSavedLayoutsPage::Hooks pageHooks() {
        QYSavedLayoutsPage::Hooks hooks;
        hooks.currentDisplays = [this] { return capture.currentDisplays(); };
        hooks.busy = [this] { return busy; };
        // page is built before workspace, so this hook may run only once workspace exists. It
        // captures the fixture and looks the member up when called.
        hooks.enableSettingsNavigation = [this] { workspace.enableSettingsNavigation(); };
        return hooks;
    }
    QYWorkspaceWindow::Hooks windowHooks() {
        QYWorkspaceWindow::Hooks hooks;
        hooks.busy = [this] { return busy; };
        hooks.attachedSheet = [this] { return sheet; };
        hooks.cancelSwitchingOverlays = [this] { ++overlayCancels; };
        return hooks;
    }
    // Finds this program's entry among the running applications by its process id, so the tests
    // read what the platform was told and not a flag kept by the window.
    LYActivationPolicy policy() {
        Workspace &ws = LYPlatform().workspace();
        return ws.runningApplication(ws.processIdentifier())->activationPolicy;
    }
    // Builds a saved layout that fits the current simulated displays, since its fingerprint is
    // computed from them. Rule ids count from zero: layout("A", 4) holds A-R0 to A-R3, and the
    // selection tests rely on these names.
    QJsonObject layout(const QString &id, int rules) {
        QJsonArray windows;
        for (int i = 0; i < rules; ++i)
            windows.append(QJsonObject{{"id", QString("%1-R%2").arg(id).arg(i)},
                                       {"bundleID", QString("com.example.app%1").arg(i)},
                                       {"appName", QString("应用 %1").arg(i)},
                                       {"x", 40 * i},
                                       {"y", 30},
                                       {"width", 900},
                                       {"height", 640}});
        return QJsonObject{{"id", id},
                           {"name", "工作布局 " + id},
                           {"fingerprint", QYEngine::fingerprintForDisplays(capture.currentDisplays())},
                           {"displays", capture.currentDisplays()},
                           {"windows", windows}};
    }

    // The order of these members matters. capture and page are given engine, and workspace is
    // given page, so each has to be declared after what it takes. busy and sheet stand before page
    // and workspace because the hooks read them.
    QYEngine engine{LYDataFile("layouts.json")};
    SimCapture capture{engine};
    bool busy = false;
    QWidget *sheet = nullptr;
    int willActivate = 0, overlayCancels = 0;
    QYSavedLayoutsPage page{engine, pageHooks()};
    QYWorkspaceWindow workspace{page,
                                QYWorkspaceToolbar::itemForItemIdentifier("save", {}).button,
                                QYMainMenu::make({}, {}),
                                {},
                                windowHooks()};
};

TEST_F(WorkspaceWindowTest, SidebarListsThePagesInOrderAndEachOpensItsPage) {
    ASSERT_FALSE(QYChineseFamily().isEmpty());
    const QList<LYNavigationButton *> &buttons = workspace.navigationButtons();
    ASSERT_EQ(buttons.size(), 8);
    // buttons is indexed by section, which need not be the order on screen. The copy is sorted by
    // position to check what the user sees; the original list is still needed to find the section
    // of a button.
    QList<LYNavigationButton *> fromTop = buttons;
    std::sort(fromTop.begin(), fromTop.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    QStringList order;
    for (int p = 0; p < fromTop.size(); ++p) {
        order << fromTop[p]->text();
        // Rows are 36 apart and 34 high, which leaves a gap of 2. The last of the eight, p = 7,
        // starts at 130 + 252 = 382.
        EXPECT_EQ(fromTop[p]->geometry(), QRect(14, 130 + 36 * p, 208, 34)) << p;
    }
    EXPECT_EQ(order, QStringList({"应用切换", "窗口切换", "Dock 预览", "窗口布局", "专注遮罩", "通用设置",
                                  "运行记录", "关于岚页"}));

    // Gives the layouts page a layout with three rules and opens its saved layouts segment, so
    // that its picture shows content.
    engine.profiles() = QJsonArray{layout("A", 3)};
    workspace.setLayoutMode(2);
    const QString folder = LYGrabFolder(home());
    for (LYNavigationButton *button : fromTop) {
        const int index = int(buttons.indexOf(button));
        button->click();
        SCOPED_TRACE(index);
        EXPECT_EQ(workspace.currentSection(), index);
        EXPECT_EQ(workspace.subtitle(), button->text());
        // Looks at all eight pages each time, so a page left visible or a button left checked from
        // the previous click is caught as well.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(workspace.page(i)->isVisible(), i == index);
            EXPECT_EQ(buttons[i]->isChecked(), i == index);
        }
        EXPECT_EQ(workspace.page(index)->geometry(), QRect(0, 0, 1200 - 237, 820));
        const QImage image = workspace.window()->grab().toImage();
        // Checked after the grab, so the saved picture shows the content at the expected size.
        EXPECT_EQ(workspace.window()->centralWidget()->size(), QSize(1200, 820));
        EXPECT_TRUE(image.save(QString("%1/workspace-page-%2.png").arg(folder).arg(index)));
    }
}

TEST_F(WorkspaceWindowTest, ShowSectionRefusesBadIndexesAndTheSettingsWhileBusy) {
    workspace.showSection(QYWorkspaceWindow::History);
    const int before = willActivate;
    // The valid indexes run from 0 to 7, so these are the values just past either end.
    for (int n : {8, -1}) {
        workspace.showSection(n);
        EXPECT_EQ(workspace.currentSection(), QYWorkspaceWindow::History);
    }
    busy = true;
    // Closing first turns the policy to Accessory. If the refused call still opened the window,
    // the policy would be Regular again and the check below would fail.
    workspace.window()->close();
    workspace.showSection(QYWorkspaceWindow::Settings);
    EXPECT_EQ(workspace.currentSection(), QYWorkspaceWindow::History);
    EXPECT_EQ(policy(), LYActivationPolicy::Accessory); // the Dock icon state is kept
    EXPECT_EQ(willActivate, before);
}

TEST_F(WorkspaceWindowTest, DockIconFollowsTheWindowAndTheWindowIsListedAsTheProgramsOwn) {
    EXPECT_EQ(policy(), LYActivationPolicy::Regular); // page 0 opened by the build
    // Kept from while the window is open. After closing, the window itself answers 0, and this old
    // number shows that the window server has dropped its row too.
    const quint32 number = QYOwnWindowNumber(workspace.window());
    ASSERT_NE(number, 0u);
    const QVariantList rows = LYPlatform().windowServer().copyWindowInfo({number});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value(LYWindowOwnerPIDKey).toInt(),
              LYPlatform().workspace().processIdentifier());

    workspace.window()->close();
    EXPECT_EQ(policy(), LYActivationPolicy::Accessory);
    EXPECT_EQ(QYOwnWindowNumber(workspace.window()), 0u);
    EXPECT_TRUE(LYPlatform().windowServer().copyWindowInfo({number}).isEmpty());

    const int before = willActivate;
    workspace.showSection(QYWorkspaceWindow::About);
    EXPECT_EQ(policy(), LYActivationPolicy::Regular);
    // Opening the closed window sends exactly one notice.
    EXPECT_EQ(willActivate, before + 1);

    QWidget dialog;
    sheet = &dialog; // a sheet only comes forward: no page change, no notice
    workspace.showSection(QYWorkspaceWindow::Focus);
    EXPECT_EQ(workspace.currentSection(), QYWorkspaceWindow::About);
    EXPECT_EQ(willActivate, before + 1);
}

// Closed, or ordered out as the program hides: the next opening puts the
// window back where it was.
TEST_F(WorkspaceWindowTest, LeavingTheScreenSavesTheFrameThatTheNextOpeningRestores) {
    QMainWindow &window = *workspace.window();
    // The two frames differ, so the second row cannot pass with the frame that the first one
    // saved.
    const struct {
        const char *road;
        QRect frame;
        std::function<void()> leave;
    } roads[] = {{"closed", QRect(120, 90, 1250, 860), [&] { window.close(); }},
                 {"hidden", QRect(160, 60, 1220, 880), [&] { window.hide(); }}};
    for (const auto &[road, frame, leave] : roads) {
        SCOPED_TRACE(road);
        window.setGeometry(frame);
        leave();
        // Moves the window while it is off the screen. The match after reopening must then come
        // from the saved frame, not from a geometry that the window still had.
        window.setGeometry(QRect(0, 0, 1200, 840));
        workspace.showSection(QYWorkspaceWindow::Applications);
        EXPECT_EQ(window.geometry(), frame);
    }
}

// QSettings alone would make them 0755 and 0644.
TEST_F(WorkspaceWindowTest, TheFrameIsKeptInOwnerOnlyFiles) {
    // The folder must not exist yet, so that the modes checked below come from the code that
    // creates it when the window closes.
    ASSERT_FALSE(QFileInfo::exists(LYConfigFolder()));
    workspace.window()->close();
    for (const auto &[path, mode] : {std::pair{LYConfigFolder(), 0700u}, {LYDefaultsFile(), 0600u}}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // st_mode also holds the file type; the mask keeps just the permission bits.
        EXPECT_EQ(info.st_mode & 0777, mode) << path.toStdString();
    }
}

TEST_F(WorkspaceWindowTest, LayoutListShowsOnlyOnTheSavedLayoutsSegment) {
    // The list needs two things at once: the Layouts section and mode 2. The steps take away one
    // of them at a time, first the mode, then the section, then the mode again.
    workspace.showSection(QYWorkspaceWindow::Layouts);
    EXPECT_FALSE(workspace.layoutNavigation()->isVisible());
    workspace.setLayoutMode(2);
    EXPECT_TRUE(workspace.layoutNavigation()->isVisible());
    EXPECT_TRUE(workspace.layoutSubpage(2)->isVisible());
    EXPECT_FALSE(workspace.layoutSubpage(0)->isVisible());
    workspace.showSection(QYWorkspaceWindow::Focus);
    EXPECT_FALSE(workspace.layoutNavigation()->isVisible());
    workspace.showSection(QYWorkspaceWindow::Layouts);
    workspace.setLayoutMode(0);
    EXPECT_FALSE(workspace.layoutNavigation()->isVisible());
}

TEST_F(WorkspaceWindowTest, ComingBackToTheSameLayoutKeepsTheSelectedRules) {
    engine.profiles() = QJsonArray{layout("A", 4), layout("B", 2)};
    workspace.setLayoutMode(2);
    workspace.showSection(QYWorkspaceWindow::Layouts);
    QTableWidget *rules = page.recordTable();
    // Select adds to the selection without clearing it, so rows 1 and 3 end up selected with a gap
    // between them. They are the rules A-R1 and A-R3.
    rules->selectionModel()->select(rules->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rules->selectionModel()->select(rules->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);

    workspace.showSection(QYWorkspaceWindow::Applications);
    workspace.showSection(QYWorkspaceWindow::Layouts);
    EXPECT_EQ(page.selectedRecordIDs(), QStringList({"A-R1", "A-R3"}));

    workspace.showSection(QYWorkspaceWindow::Applications);
    // Row 1 is layout B. The rules selected before belong to A, so they must not come back with
    // the page.
    page.profileTable()->selectRow(1); // another layout meanwhile
    workspace.showSection(QYWorkspaceWindow::Layouts);
    EXPECT_TRUE(page.selectedRecordIDs().isEmpty());
}

TEST_F(WorkspaceWindowTest, AnOperationLocksTheSettingsUntilTheLayoutsPageRefreshes) {
    // Starts on the page that is about to be locked, so freezeSettings has to move away from it as
    // well as disable its button.
    workspace.showSection(QYWorkspaceWindow::Settings);
    busy = true;
    workspace.freezeSettings();
    EXPECT_EQ(workspace.currentSection(), QYWorkspaceWindow::Layouts);
    EXPECT_FALSE(workspace.navigationButtons()[QYWorkspaceWindow::Settings]->isEnabled());

    // Asks for a new menu on each call, so the titles show the state at that moment. The menu owns
    // its actions and has to live until their texts are copied.
    const auto enabledTitles = [this] {
        QStringList enabled;
        const std::unique_ptr<QMenu> menu = workspace.profileActionsMenu();
        for (QAction *action : menu->actions())
            if (action->isEnabled())
                enabled << action->text();
        return enabled;
    };
    EXPECT_TRUE(enabledTitles().isEmpty());

    busy = false;
    // Refreshing the page is what unlocks the button again, by way of the enableSettingsNavigation
    // hook given to the page.
    page.refresh();
    EXPECT_TRUE(workspace.navigationButtons()[QYWorkspaceWindow::Settings]->isEnabled());
    EXPECT_EQ(enabledTitles(), QStringList({"导入布局…", "导出布局…"})); // nothing selected
    engine.profiles() = QJsonArray{layout("A", 1)};
    page.refresh();
    // With a layout in the list, two more actions are enabled than the import and export that were
    // left without one.
    EXPECT_EQ(enabledTitles().size(), 4);
}

} // namespace
