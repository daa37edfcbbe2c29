#include "app/LYUpdateController.h"
#include "app/QYAboutPage.h"
#include "app/QYAppDelegate.h"
#include "app/QYEngineRestore.h"
#include "app/QYHelpWindow.h"
#include "app/QYStatusItem.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppSwitcher.h"
#include "layouts/QYEngine.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "layouts/QYSettingsController.h"
#include "platform/Workspace.h"
#include "platform/sim/SimWindow.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYDrawnText.h"
#include "support/LYWhileModal.h"
#include "ui/LYNavigationButton.h"
#include "ui/QYDialogAlerts.h"
#include "ui/QYLabel.h"
#include "ui/QYSymbolView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <utility>

namespace {

const QString kLaunchLine = QStringLiteral("统一工作空间已启动。应用切换与窗口布局在左侧切换。");

// The delegate launched with its real interface on the simulated desktop with
// one display; restoring is left out unless a test gives it its engine.
class WorkspaceAssemblyTest : public DelegateScenarioFixture {
  protected:
    explicit WorkspaceAssemblyTest(QYAppDelegate::RestoreEngineFactory makeRestoreEngine = {})
        : delegate_(std::move(makeRestoreEngine)) {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        bundle.setInfoDictionary({{LYBundleShortVersionKey, "2.3"}});
        delegate_.applicationDidFinishLaunching();
    }

    QYWorkspaceAssembly &ui() { return *delegate_.workspace(); }
    QYWorkspaceWindow &workspace() { return ui().workspace(); }

    // The status menu as it opens now: each item's title and enabled state.
    QMap<QString, bool> statusMenu() {
        ui().statusItem().menuNeedsUpdate();
        QMap<QString, bool> items;
        for (QAction *action : ui().statusItem().menu().actions())
            if (!action->isSeparator())
                items.insert(action->text(), action->isEnabled());
        return items;
    }

    LYActivationPolicy policy() {
        Workspace &ws = LYPlatform().workspace();
        return ws.runningApplication(ws.processIdentifier())->activationPolicy;
    }

    QYAppDelegate delegate_;
};

TEST_F(WorkspaceAssemblyTest, LaunchShowsTheWorkspaceAndEveryCommandOpensItsPage) {
    ASSERT_NE(delegate_.workspace(), nullptr);
    EXPECT_TRUE(workspace().window()->isVisible());
    EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::Applications);
    EXPECT_EQ(policy(), LYActivationPolicy::Regular);
    // The launch line reached the page's status line and the run-log page.
    EXPECT_EQ(ui().page().statusLabel()->text(), kLaunchLine);
    EXPECT_TRUE(workspace().logText()->toPlainText().endsWith("  " + kLaunchLine));
    QStringList labels;
    for (const QLabel *label : workspace().window()->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("2.3 · 本机运行"));

    const QYMenuCommands &commands = ui().commands();
    const struct {
        const char *name;
        QYMenuCommands::Command command;
        int section;
    } cases[] = {
        {"about", commands.about, QYWorkspaceWindow::About},
        {"showMain", commands.showMain, QYWorkspaceWindow::Layouts},
        {"showFocus", commands.showFocus, QYWorkspaceWindow::Focus},
        {"settings", commands.settings, QYWorkspaceWindow::Settings},
        {"showLogs", commands.showLogs, QYWorkspaceWindow::History},
        {"showWindowSwitcherSettings", commands.showWindowSwitcherSettings,
         QYWorkspaceWindow::WindowSwitcher},
        {"showDockSettings", commands.showDockSettings, QYWorkspaceWindow::Dock},
        {"showSwitcher", commands.showSwitcher, QYWorkspaceWindow::Applications},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.command);
        c.command();
        EXPECT_EQ(workspace().currentSection(), c.section);
        EXPECT_TRUE(workspace().page(c.section)->isVisible());
    }
    // The features' pages that exist in this build, and the About page
    // following the update controller.
    LYAppSwitcher &switcher = *delegate_.switcher();
    EXPECT_EQ(workspace().page(QYWorkspaceWindow::Applications),
              switcher.embeddedViewForWindow(workspace().window()));
    QWidget *settings = workspace().page(QYWorkspaceWindow::Settings);
    EXPECT_TRUE(settings->isAncestorOf(delegate_.preferences()->tabs()));
    EXPECT_TRUE(settings->isAncestorOf(switcher.preferencesView()));
    ASSERT_NE(ui().aboutPage(), nullptr);
    EXPECT_EQ(workspace().page(QYWorkspaceWindow::About), ui().aboutPage());
    // This build has no online updates, and says so.
    QYAboutPage &about = *ui().aboutPage();
    EXPECT_EQ(about.updateStatusLabel()->text(), "此构建未启用在线更新。");
    EXPECT_FALSE(about.checkUpdateButton()->isEnabled());
    EXPECT_FALSE(about.automaticUpdateCheckbox()->isEnabled());
    delegate_.updateController()->setUpdateStatus("已是最新版本");
    EXPECT_EQ(ui().aboutPage()->updateStatusLabel()->text(), "已是最新版本");

    // The saved-layouts page is the third mode of the layouts page.
    commands.showMain();
    workspace().setLayoutMode(2);
    EXPECT_TRUE(ui().page().content()->isVisible());
    EXPECT_TRUE(workspace().layoutNavigation()->isVisible());

    // A click on the Dock icon comes back to the app-switcher page.
    EXPECT_FALSE(delegate_.applicationShouldHandleReopen());
    EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::Applications);
}

TEST_F(WorkspaceAssemblyTest, PermissionIndicatorFollowsTheTrustWhileTheWindowShows) {
    desktop().setAccessibilityTrusted(false);
    delegate_.refreshPermission();
    EXPECT_EQ(ui().page().permissionLabel()->text(), "需要授权窗口控制");
    EXPECT_EQ(ui().page().permissionIcon()->symbolName(), "exclamationmark.shield");

    // Command-W through the application's key monitor closes the window; the
    // program keeps running without its Dock icon, and the hidden indicator
    // is left alone.
    QApplication::setActiveWindow(workspace().window());
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(workspace().window(), &override);
    EXPECT_FALSE(workspace().window()->isVisible());
    EXPECT_EQ(policy(), LYActivationPolicy::Accessory);
    desktop().setAccessibilityTrusted(true);
    delegate_.refreshPermission();
    EXPECT_EQ(ui().page().permissionLabel()->text(), "需要授权窗口控制");

    ui().commands().showMain();
    delegate_.refreshPermission();
    EXPECT_EQ(ui().page().permissionLabel()->text(), "窗口控制已授权");
    EXPECT_EQ(ui().page().permissionIcon()->symbolName(), "checkmark.shield.fill");
}

TEST_F(WorkspaceAssemblyTest, StoringAllWindowsFromThePageListsTheRulesAndTheStatusMenuFollowsBusy) {
    for (const auto &[bundleID, name] :
         {std::pair{"com.example.mail", "邮件"}, {"com.example.notes", "备忘录"}})
        desktop().launchApplication({bundleID, name}).addWindow({.title = QString(name) + " 窗口"});
    ui().commands().showMain();
    workspace().setLayoutMode(2);
    const QString disabledWhileBusy[] = {"恢复所有应用窗口", "保存所有应用窗口到布局", "切换所有应用的窗口",
                                         "切换当前应用的窗口"};
    for (const QString &title : disabledWhileBusy)
        EXPECT_TRUE(statusMenu().value(title)) << title.toStdString();

    alerts().answerNextAlert(0); // "保存新布局"
    ui().page().saveButton()->click();
    ASSERT_EQ(alerts().shownAlerts().last().message, "保存当前窗口为新布局？");
    ASSERT_TRUE(delegate_.state().busy);
    const QMap<QString, bool> busyMenu = statusMenu();
    for (const QString &title : disabledWhileBusy)
        EXPECT_FALSE(busyMenu.value(title, true)) << title.toStdString();
    EXPECT_TRUE(busyMenu.value("进入岚页设置…"));
    EXPECT_TRUE(busyMenu.value("关于岚页"));
    EXPECT_FALSE(workspace().navigationButtons()[QYWorkspaceWindow::Settings]->isEnabled());
    EXPECT_EQ(ui().page().statusLabel()->text(), "正在读取窗口位置…");

    dispatch().drain("local.lanye.operations");
    dispatch().runUntilIdle();
    EXPECT_FALSE(delegate_.state().busy);
    EXPECT_EQ(ui().page().statusLabel()->text(), "已保存 2 个应用的统一布局，适用于各应用所有普通窗口。");
    ASSERT_EQ(delegate_.engine()->profiles().size(), 1);
    EXPECT_EQ(ui().page().profileTable()->rowCount(), 1);
    QTableWidget *rules = ui().page().recordTable();
    ASSERT_EQ(rules->rowCount(), 2);
    EXPECT_TRUE(workspace().navigationButtons()[QYWorkspaceWindow::Settings]->isEnabled());
    for (const QString &title : disabledWhileBusy)
        EXPECT_TRUE(statusMenu().value(title)) << title.toStdString();
}

// A window of an application named in Arabic, titled in Hebrew with markup,
// ignores the restore: the failure line names both. The status line under
// the layouts, its tool tip and the run-log page draw it from left to right,
// each name kept to itself and the failure after them, the markup as text.
class RestoringWorkspaceTest : public WorkspaceAssemblyTest {
  protected:
    RestoringWorkspaceTest()
        : WorkspaceAssemblyTest([](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }) {}
};

TEST_F(RestoringWorkspaceTest, ALineThatNamesOtherProgramsReadsInItsOwnOrderWhereItIsDrawn) {
    SimWindow &window = desktop()
                            .launchApplication({"com.example.arabic", "مرحبا"})
                            .addWindow({.title = "<b>שלום</b>", .frame = QRectF(100, 100, 600, 400)});
    const auto run = [&](const char *action) {
        delegate_.performAction(action);
        dispatch().drain("local.lanye.operations");
        dispatch().runUntilIdle();
    };
    alerts().answerNextAlert(0); // "保存当前窗口为新布局？"
    run("storeAll");
    window.setFrame(QRectF(50, 500, 300, 200));
    window.setIgnoresWrites(true);
    run("restoreAll");
    // What a reader should see: the line in its own order, without the
    // invisible marks that keep each name to itself.
    QString line = delegate_.runLog().lines().last().section("  ", 1);
    ASSERT_TRUE(line.contains("שלום")) << delegate_.runLog().lines().join("\n").toStdString();
    line.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });

    QYLabel *status = ui().page().statusLabel();
    status->resize(2000, 18);
    EXPECT_EQ(LYReadLine(LYDrawnText(*status)).toStdString(), line.toStdString()) << "the status line";
    EXPECT_EQ(LYDrawnToolTip(*status).toStdString(), line.toStdString()) << "its tool tip";

    QPlainTextEdit *log = workspace().logText();
    log->resize(2000, 600);
    const QStringList lines = LYReadLines(LYDrawnText(*log));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith("  " + line)) << "the run-log page: " << lines.last().toStdString();
}

TEST_F(WorkspaceAssemblyTest, AlertAttachedToTheWindowHoldsThePageAndTheGates) {
    QYDialogAlerts dialogs;
    LYPlatformServices services = LYPlatform().services;
    services.alerts = &dialogs;
    LYInstallPlatform(services);
    bool looked = false;
    LYWhileModal([&](QMessageBox &box) {
        looked = true;
        EXPECT_EQ(ui().attachedSheet(), &box);
        EXPECT_TRUE(delegate_.state().hasSheet());
        // Every page request only brings the sheet forward.
        ui().commands().about();
        EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::Applications);
        box.reject();
    });
    LYPlatform().alerts().runModal(LYAlert{.message = QStringLiteral("岚页"),
                                           .buttons = {QStringLiteral("好")},
                                           .sheetWindow = workspace().window()});
    EXPECT_TRUE(looked);
    EXPECT_EQ(ui().attachedSheet(), nullptr);
    ui().commands().about();
    EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::About);
}

// 导入布局… and 导出布局… open the standard panels, application-modal, as
// the program wires its real dialogs: each belongs to the workspace window
// (transient for it, no window of its own), not to a hidden leader window.
TEST_F(WorkspaceAssemblyTest, TheLayoutsBackupPanelsBelongToTheWorkspaceWindow) {
    QYDialogAlerts dialogs;
    dialogs.mainWindow = [this] { return workspace().window(); };
    LYPlatformServices services = LYPlatform().services;
    services.alerts = &dialogs;
    LYInstallPlatform(services);
    workspace().showSection(QYWorkspaceWindow::Layouts);
    for (const QString title : {"导入布局…", "导出布局…"}) {
        SCOPED_TRACE(title.toStdString());
        bool looked = false;
        LYWhileModal<QFileDialog>([&](QFileDialog &panel) {
            looked = true;
            EXPECT_EQ(panel.parentWidget(), workspace().window());
            EXPECT_EQ(panel.windowModality(), Qt::ApplicationModal);
            panel.reject();
        });
        const std::unique_ptr<QMenu> menu = workspace().profileActionsMenu();
        for (QAction *action : menu->actions())
            if (action->text() == title)
                action->trigger();
        EXPECT_TRUE(looked);
    }
}

TEST_F(WorkspaceAssemblyTest, QuickStartIsOneWindowThatLeadsBackToTheCurrentPage) {
    ui().commands().showLogs();
    ui().commands().quickStart();
    QYHelpWindow *help = ui().helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    ui().commands().quickStart();
    EXPECT_EQ(ui().helpWindow(), help);

    workspace().window()->close();
    help->closeHelp();
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(workspace().window()->isVisible());
    EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::History);
}

// Whoever hides the program, its menu or the workspace itself (as the Dock
// preview's hide on its icon asks it), its document windows leave the screen
// and its Dock icon stays; shown again, they come back where they were.
TEST_F(WorkspaceAssemblyTest, HiddenByAnyRoadTheWindowsLeaveAndComeBackWhereTheyWere) {
    Workspace &ws = LYPlatform().workspace();
    const qint32 own = ws.processIdentifier();
    QMainWindow *window = workspace().window();
    ui().commands().quickStart();
    QWidget *help = ui().helpWindow();
    const QRect frame = window->geometry();
    const std::pair<const char *, std::function<void()>> roads[] = {{"隐藏岚页", ui().commands().hide},
                                                                    {"the workspace", [&] { ws.hide(own); }}};
    for (const auto &[road, hide] : roads) {
        SCOPED_TRACE(road);
        hide();
        dispatch().runUntilIdle();
        EXPECT_TRUE(ws.runningApplication(own)->hidden);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(help->isVisible());
        EXPECT_EQ(policy(), LYActivationPolicy::Regular) << "the Dock icon stays";

        ws.unhide(own);
        dispatch().runUntilIdle();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(window->geometry(), frame);
    }
}

// The menus' and the keyboard's Quit take the delegate's road: refused with
// an alert while an operation runs, otherwise the main loop ends (and with it
// the termination sequence runs).
TEST_F(WorkspaceAssemblyTest, QuitCommandAsksTheDelegateBeforeTheLoopEnds) {
    int quits = 0;
    delegate_.quitApplication = [&] { ++quits; };
    delegate_.state().busy = true;
    ui().commands().terminate();
    EXPECT_EQ(quits, 0);
    ASSERT_FALSE(alerts().shownAlerts().isEmpty());
    EXPECT_EQ(alerts().shownAlerts().last().message, "操作尚未完成");

    delegate_.state().busy = false;
    ui().commands().terminate();
    EXPECT_EQ(quits, 1);
}

} // namespace
