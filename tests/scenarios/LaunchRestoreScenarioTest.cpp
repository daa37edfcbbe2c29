#include "app/QYEngineRestore.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYNotificationCenter.h"
#include "layouts/QYEngine.h"
#include "platform/Workspace.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWorldFile.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "ui/LYNavigationButton.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// The program as a person starts it on the demo world, with the engine's own
// restore and a layout of every window saved once it runs. Restoring an
// application after its launch is on, as it is by default.
class LaunchRestoreScenarioTest : public DelegateScenarioFixture {
  protected:
    LaunchRestoreScenarioTest() {
        SimWorldFile::demo().build(desktop());
        LYNotificationCenter::defaultCenter().addObserver(QYWorkspaceWindow::kWillActivateNotification,
                                                          nullptr,
                                                          [this](const LYNotification &) { ++willActivate; });
        delegate.applicationDidFinishLaunching();
        LYError error;
        int stored = -1;
        delegate.workQueue()->async([&] { stored = delegate.engine()->storeAllWindows(&error); });
        runWork();
        EXPECT_GT(stored, 0) << error.description.toStdString();
    }
    ~LaunchRestoreScenarioTest() override { delegate.applicationWillTerminate(); }

    QYWorkspaceWindow &workspace() { return delegate.workspace()->workspace(); }
    QString frontmost() { return LYPlatform().workspace().frontmostApplication()->bundleIdentifier; }
    // Virtual time in one-second steps, each restore run as it is queued.
    void after(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            dispatch().advance(1);
            runWork();
        }
    }
    // The run log's lines since `from` that tell of automatic restores.
    QStringList restoreLines(qsizetype from = 0) {
        QStringList lines;
        for (const QString &text : logged(delegate).mid(from))
            if (text.startsWith(QStringLiteral("正在恢复")) || text.startsWith(QStringLiteral("恢复：")) ||
                text.startsWith(QStringLiteral("已有操作")))
                lines.append(text);
        return lines;
    }
    // Clicks 打开辅助功能设置 on the general settings page, as the user does.
    void openAccessibilitySettings() {
        workspace().showSection(QYWorkspaceWindow::Settings);
        for (QAbstractButton *button :
             workspace().page(QYWorkspaceWindow::Settings)->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("打开辅助功能设置"))
                button->click();
        dispatch().runUntilIdle();
        ASSERT_EQ(frontmost(), SimSystemSettings::kBundleID);
    }

    int willActivate = 0;
    QYAppDelegate delegate{[](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }};
};

// The world's applications ran before the program started: they post no
// launch notice, so no launch restore asks for them and none is skipped.
TEST_F(LaunchRestoreScenarioTest, ApplicationsRunningBeforeTheStartAreNotRestoredAsLaunches) {
    after(10);
    EXPECT_TRUE(restoreLines().isEmpty()) << restoreLines().join('\n').toStdString();
}

// A launched application without a rule is restored at each of its three
// passes, in the background: the user stays in System Settings, and the
// workspace window (on the general settings page, which an operation
// leaves) is neither raised nor, once closed, opened again.
TEST_F(LaunchRestoreScenarioTest, SystemSettingsOpenedFromTheProgramIsRestoredInTheBackground) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "workspace window closed" : "workspace window open");
        if (closed) {
            for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
                if (app.bundleIdentifier == SimSystemSettings::kBundleID)
                    LYPlatform().workspace().terminate(app.pid);
            dispatch().advance(10);
            runWork();
        }
        const qsizetype from = logged(delegate).size();
        openAccessibilitySettings();
        if (closed)
            workspace().window()->close();
        const int activations = willActivate;

        after(10);
        const QString pass = QStringLiteral("正在恢复窗口…");
        const QString unmatched = QStringLiteral("恢复：成功 0，失败 0，未匹配 1，跳过 0。");
        EXPECT_EQ(restoreLines(from), (QStringList{pass, unmatched, pass, unmatched, pass, unmatched}));
        EXPECT_EQ(frontmost(), SimSystemSettings::kBundleID);
        EXPECT_EQ(willActivate, activations);
        EXPECT_EQ(workspace().window()->isVisible(), !closed);
        EXPECT_EQ(workspace().currentSection(), QYWorkspaceWindow::Layouts);
        EXPECT_TRUE(workspace().navigationButtons()[QYWorkspaceWindow::Settings]->isEnabled());
    }
}

} // namespace
