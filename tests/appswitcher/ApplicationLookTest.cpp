#include "appswitcher/AppSwitcherFixture.h"
#include "appswitcher/LYAppBarPanel.h"
#include "appswitcher/LYApplicationTable.h"
#include "appswitcher/LYCandidates.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/QYIsolatedName.h"
#include "platform/sim/SimDockPreferences.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The colour of a tile, left of its initial, half-way down.
QColor tileColor(const QImage &icon) {
    return icon.pixelColor(int(icon.width() * 0.12), icon.height() / 2);
}

// The picture of a table cell: the one label with a pixmap.
QImage pictureIn(const QWidget *cell) {
    for (const QLabel *label : cell->findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            return label->pixmap().toImage();
    return {};
}

bool sameColor(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// The demo world as a person starts it, its Dock read as the program reads
// it, and the lists the app bar and its page would show of it (the Dock's
// applications, then the other running ones).
class ApplicationLookTest : public AppSwitcherFixture {
  protected:
    ApplicationLookTest() {
        LYPlatformServices services = desktop().services();
        services.preferences = &dockPreferences;
        LYInstallPlatform(services);
        SimWorldFile::demo().build(desktop());
        QJsonObject settings = LYDefaultSwitcherSettings();
        settings["mode"] = LYModeDock;
        entries = LYBuildCandidates(settings, {});
    }

    // What the Dock of the viewer shows for bundleID.
    SimDock::Item dockItem(const QString &bundleID) {
        for (const SimDock::Item &item : SimWorldState::read(desktop()).dockItems)
            if (item.bundleID == bundleID)
                return item;
        ADD_FAILURE() << "not in the Dock: " << bundleID.toStdString();
        return {};
    }
    // The colour the world gives bundleID.
    static QColor worldColor(const QString &bundleID) {
        for (const SimWorldApplication &app : SimWorldFile::demo().applications)
            if (app.spec.bundleID == bundleID)
                return app.spec.color;
        return {};
    }

    SimDockPreferences dockPreferences{desktop().dock(), desktop().preferences()};
    QJsonArray entries;
};

// Safari, 日历 and 终端 were purple, indigo and green in the app bar and its
// list, blue, red and dark grey in the Dock; Finder and System Settings were
// named in English there, 访达 and 系统设置 in the Dock.
TEST_F(ApplicationLookTest, TheAppBarAndItsListDrawAndNameEachApplicationAsTheDockDoes) {
    ASSERT_EQ(entries.size(), 7) << "the Dock's seven";
    LYAppBarPanel panel;
    panel.render(entries, 0, 1, false, LYModeDock);
    const auto barIcons = panel.findChildren<QPushButton *>("entryIcon");
    LYApplicationTable table;
    table.reload(entries, LYModeDock, {});
    ASSERT_EQ(barIcons.size(), entries.size());
    ASSERT_EQ(table.rowCount(), entries.size());

    const QList<LYRunningApplication> running = LYPlatform().workspace().runningApplications();
    for (int i = 0; i < int(entries.size()); ++i) {
        const QString bundleID = entries[i].toObject().value("bundleID").toString();
        SCOPED_TRACE(bundleID.toStdString());
        const SimDock::Item dock = dockItem(bundleID);
        const QColor color = worldColor(bundleID);
        ASSERT_TRUE(color.isValid());
        EXPECT_TRUE(sameColor(tileColor(dock.icon()), color)) << "the Dock";

        const QString path = entries[i].toObject().value("path").toString();
        EXPECT_EQ(LYPlatform().workspace().iconForFile(path), dock.icon()) << "the workspace";
        const QImage bar = barIcons[i]->icon().pixmap(48, 48).toImage();
        EXPECT_TRUE(sameColor(tileColor(bar), color))
            << "the app bar: " << tileColor(bar).name().toStdString();
        EXPECT_EQ(barIcons[i]->toolTip().section(" · ", 0, 0), QYIsolatedName(dock.name)) << "the app bar";
        const QImage listed = pictureIn(table.cellWidget(i, 0));
        EXPECT_TRUE(sameColor(tileColor(listed), color))
            << "the list: " << tileColor(listed).name().toStdString();
        EXPECT_EQ(entries[i].toObject().value("name").toString(), dock.name) << "the list";

        // The window switcher and the Dock preview draw the running
        // application's own icon and name.
        for (const LYRunningApplication &app : running)
            if (app.bundleIdentifier == bundleID) {
                EXPECT_EQ(app.icon, dock.icon()) << "the window switcher";
                EXPECT_EQ(app.localizedName, dock.name) << "the window switcher";
            }
    }
}

} // namespace
