#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppSwitcher.h"
#include "base/LYDataFileNames.h"
#include "base/LYPaths.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimWorldFile.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"
#include "support/LYWhileModal.h"
#include "ui/QYDialogAlerts.h"
#include "ui/QYOwnWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// What the open panel showed while it ran.
struct PanelSeen {
    bool opened = false;
    bool sheet = false; // window-modal, made with the workspace window and attached to it
    QString title;
    QString location; // the folder it started in
    QStringList listed;
    QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection;
};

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

    // Clicks the button on the page, as the user does; in the panel it opens,
    // opens each of the folders in turn, then chooses the application named
    // and presses 打开.
    PanelSeen pick(int section, const QString &button, const QStringList &folders,
                   const QString &application) {
        workspace().showSection(section);
        QWidget *window = workspace().window();
        PanelSeen seen;
        LYWhileModal<QDialog>([&](QDialog &panel) {
            struct Dismiss {
                QDialog &panel;
                ~Dismiss() {
                    if (panel.isVisible())
                        panel.reject();
                }
            } dismiss{panel};
            seen.opened = true;
            seen.sheet = panel.parentWidget() == window && panel.windowModality() == Qt::WindowModal &&
                         QYAttachedSheet(window) == &panel;
            seen.title = panel.windowTitle();
            if (auto *locations = panel.findChild<QComboBox *>())
                seen.location = locations->currentText();
            auto *list = panel.findChild<QListWidget *>();
            ASSERT_NE(list, nullptr) << "not the panel of the world's applications";
            seen.selection = list->selectionMode();
            for (int row = 0; row < list->count(); ++row)
                seen.listed << list->item(row)->text();
            QPushButton *open = nullptr;
            for (QPushButton *candidate : panel.findChildren<QPushButton *>())
                if (candidate->isDefault())
                    open = candidate;
            ASSERT_NE(open, nullptr);
            const QStringList names = QStringList(folders) << application;
            for (const QString &name : names) {
                const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << name.toStdString();
                list->setCurrentItem(found.first());
                open->click();
            }
        });
        for (QAbstractButton *candidate : workspace().page(section)->findChildren<QAbstractButton *>())
            if (candidate->text() == button)
                candidate->click();
        return seen;
    }
    static QJsonObject stored(const QString &name) {
        return QJsonDocument::fromJson(LYReadTestFile(LYDataFile(name))).object();
    }

    QYDialogAlerts dialogs;
    QYAppDelegate delegate{};
};

// 添加应用… on the 应用切换 page opens the panel as a sheet of the workspace
// window, in /Applications of the world, where the user picks 日历, which
// is installed but not running; it joins the custom list.
TEST_F(AddApplicationScenarioTest, TheUserPicksAnInstalledApplicationOfTheWorldInASheet) {
    ASSERT_EQ(workspace().currentSection(), QYWorkspaceWindow::Applications);
    const PanelSeen seen = pick(QYWorkspaceWindow::Applications, "添加应用…", {}, "日历");

    EXPECT_TRUE(seen.sheet);
    EXPECT_EQ(seen.location, "Applications");
    for (const char *name : {"Safari", "备忘录", "日历", "终端", "音乐"})
        EXPECT_TRUE(seen.listed.contains(QString::fromUtf8(name))) << seen.listed.join(' ').toStdString();
    EXPECT_FALSE(seen.listed.contains("系统设置")) << "it lives in /System/Applications";
    const QJsonArray applications = delegate.switcher()->settings()["applications"].toArray();
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications.first()["bundleID"], "com.apple.iCal");
    EXPECT_EQ(applications.first()["name"], "日历");
}

// The exclusion panels of the 专注遮罩 and Dock 预览 pages are sheets of the
// workspace window over the world's applications too: the dimmer's starts in
// /Applications and takes several, the Dock preview's starts at the top and
// takes one; the application picked is excluded in the page's own file.
TEST_F(AddApplicationScenarioTest, TheExclusionPanelsAreSheetsOverTheWorldsApplications) {
    const struct {
        QYWorkspaceWindow::Section section;
        QString button, title;
        QStringList folders;
        QString location;
        QAbstractItemView::SelectionMode selection;
        QString file, key;
    } cases[] = {
        {QYWorkspaceWindow::Focus,
         "选择应用…",
         "选择在前台时暂停专注遮罩的应用",
         {},
         "Applications",
         QAbstractItemView::ExtendedSelection,
         LYFocusFileName,
         "excludedApplications"},
        {QYWorkspaceWindow::Dock,
         "添加应用…",
         "",
         {"Applications"},
         "/",
         QAbstractItemView::SingleSelection,
         LYDockPreviewFileName,
         "exclusions"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QYWorkspaceWindow::sectionTitle(c.section).toStdString());
        const PanelSeen seen = pick(c.section, c.button, c.folders, "日历");
        ASSERT_TRUE(seen.opened);
        EXPECT_TRUE(seen.sheet);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.location, c.location);
        EXPECT_EQ(seen.selection, c.selection);
        EXPECT_EQ(stored(c.file)[c.key], QJsonArray{"com.apple.iCal"})
            << QJsonDocument(stored(c.file)).toJson().toStdString();
    }
}

} // namespace
