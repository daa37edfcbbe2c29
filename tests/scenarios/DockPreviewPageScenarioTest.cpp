/*
 * Drives one setting from its two ends on a simulated desktop: the status menu's item turns the
 * Dock preview on, then the settings page's check box turns it off. After each change the stored
 * JSON is read back and the opposite side's check mark is compared, so neither side can keep a
 * state of its own. The program has to finish launching before the workspace is asked to show the
 * page, and it is terminated when the fixture goes.
 */
#include "app/QYAppDelegate.h"
#include "app/QYStatusItem.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMenu>

namespace {

// The program launched on the simulated desktop, its workspace on the Dock
// preview's page.
class DockPreviewPageScenarioTest : public DelegateScenarioFixture {
  protected:
    DockPreviewPageScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        delegate.applicationDidFinishLaunching();
        delegate.workspace()->commands().showDockSettings();
    }
    ~DockPreviewPageScenarioTest() override { delegate.applicationWillTerminate(); }

    QWidget *page() { return delegate.workspace()->workspace().page(QYWorkspaceWindow::Dock); }
    QCheckBox *enabledBox() { return page()->findChild<QCheckBox *>("enabled"); }
    // Has the menu updated on each call, so the check mark is current. Look the action up again
    // after a change instead of keeping the pointer. It is matched by its visible text, and a
    // changed title gives null.
    QAction *menuItem() {
        QYStatusItem &item = delegate.workspace()->statusItem();
        item.menuNeedsUpdate();
        for (QAction *action : item.menu().actions())
            if (action->text() == "启用 Dock 预览")
                return action;
        return nullptr;
    }
    // Text that is not a JSON object, or has no such key, gives an undefined value, which equals
    // neither true nor false.
    QJsonValue storedEnabled() {
        return QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYDockPreviewFileName)))
            .object()
            .value("enabled");
    }

    QYAppDelegate delegate;
};

TEST_F(DockPreviewPageScenarioTest, StatusMenuAndPageFlipTheSameSetting) {
    ASSERT_EQ(delegate.workspace()->workspace().currentSection(), QYWorkspaceWindow::Dock);
    ASSERT_NE(enabledBox(), nullptr);
    EXPECT_FALSE(enabledBox()->isChecked());
    ASSERT_NE(menuItem(), nullptr);
    EXPECT_FALSE(menuItem()->isChecked());

    QMainWindow *window = delegate.workspace()->workspace().window();
    window->resize(1000, 720);
    window->grab().save(LYGrabFolder(home()) + "/dock-preview-page.png");

    menuItem()->trigger();
    EXPECT_EQ(storedEnabled(), QJsonValue(true));
    EXPECT_TRUE(enabledBox()->isChecked());
    EXPECT_TRUE(menuItem()->isChecked());

    enabledBox()->click();
    EXPECT_EQ(storedEnabled(), QJsonValue(false));
    EXPECT_FALSE(menuItem()->isChecked());
}

} // namespace
