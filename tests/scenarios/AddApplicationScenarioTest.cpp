#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppSwitcher.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimWorldFile.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "ui/QYDialogAlerts.h"
#include "ui/QYOwnWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The program on the demo world with its real dialogs, whose panels that
// choose applications browse the world's, as the program wires them.
class AddApplicationScenarioTest : public DelegateScenarioFixture {
  protected:
    AddApplicationScenarioTest() {
        SimWorldFile::demo().build(desktop());
        dialogs.applicationBundles = [this] { return desktop().bundles().paths(); };
        LYPlatformServices services = LYPlatform().services;
        services.alerts = &dialogs;
        LYInstallPlatform(services);
        delegate.applicationDidFinishLaunching();
    }
    ~AddApplicationScenarioTest() override { delegate.applicationWillTerminate(); }

    QYWorkspaceWindow &workspace() { return delegate.workspace()->workspace(); }

    QYDialogAlerts dialogs;
    QYAppDelegate delegate{};
};

// 添加应用… on the 应用切换 page opens the panel as a sheet of the workspace
// window, in /Applications of the world, where the user picks 日历, which
// is installed but not running; it joins the custom list.
TEST_F(AddApplicationScenarioTest, TheUserPicksAnInstalledApplicationOfTheWorldInASheet) {
    ASSERT_EQ(workspace().currentSection(), QYWorkspaceWindow::Applications);
    QWidget *window = workspace().window();
    QStringList listed;
    QString location;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            auto *panel = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(panel, nullptr);
            struct Dismiss {
                QDialog *panel;
                ~Dismiss() {
                    if (panel->isVisible())
                        panel->reject();
                }
            } dismiss{panel};
            EXPECT_EQ(panel->parentWidget(), window);
            EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
            EXPECT_EQ(QYAttachedSheet(window), panel);
            if (auto *locations = panel->findChild<QComboBox *>())
                location = locations->currentText();
            auto *list = panel->findChild<QListWidget *>();
            ASSERT_NE(list, nullptr);
            for (int row = 0; row < list->count(); ++row)
                listed << list->item(row)->text();
            const QList<QListWidgetItem *> calendar = list->findItems("日历", Qt::MatchExactly);
            ASSERT_EQ(calendar.size(), 1);
            list->setCurrentItem(calendar.first());
            for (QPushButton *button : panel->findChildren<QPushButton *>())
                if (button->isDefault())
                    button->click();
        },
        Qt::QueuedConnection);
    for (QAbstractButton *button :
         workspace().page(QYWorkspaceWindow::Applications)->findChildren<QAbstractButton *>())
        if (button->text() == "添加应用…")
            button->click();

    EXPECT_EQ(location, "Applications");
    for (const char *name : {"Safari", "备忘录", "日历", "终端", "音乐"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(name))) << listed.join(' ').toStdString();
    EXPECT_FALSE(listed.contains("系统设置")) << "it lives in /System/Applications";
    const QJsonArray applications = delegate.switcher()->settings()["applications"].toArray();
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications.first()["bundleID"], "com.apple.iCal");
    EXPECT_EQ(applications.first()["name"], "日历");
}

} // namespace
