#include "appswitcher/LYApplicationTable.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYDrawnText.h"
#include "support/LYForeignNames.h"
#include "support/LYTestFixture.h"

#include <QLabel>
#include <QPixmap>

namespace {

QJsonObject entry(const QString &bundleID, const QString &name) {
    return {{"bundleID", bundleID}, {"name", name}, {"path", "/Applications/" + name + ".app"}};
}

QImage shownIcon(const LYApplicationTable &table, int row) {
    const QLabel *image = table.cellWidget(row, 0)->findChild<QLabel *>();
    return image ? image->pixmap().toImage() : QImage();
}

QImage drawnIcon(const QJsonObject &entry) {
    return LYPlatform()
        .workspace()
        .iconForFile(entry.value("path").toString())
        .scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

class ApplicationTableTest : public LYTestFixture {};

// Icons are kept between reloads: whatever the order, each row shows its own
// application's icon, and a renamed application its new initial.
TEST_F(ApplicationTableTest, RowsKeepTheirOwnApplicationsIconAcrossReloads) {
    LYApplicationTable table;
    const QJsonObject safari = entry("com.apple.Safari", "Safari"),
                      notes = entry("com.apple.Notes", "备忘录");
    const QJsonObject renamed = entry("com.apple.Safari", "Web");
    for (const QJsonObject &app : {safari, notes, renamed})
        desktop().workspace().installApplication(
            {.bundleID = app.value("bundleID").toString(), .name = app.value("name").toString()});
    const QList<QJsonArray> reloads{{safari, notes}, {notes, safari}, {renamed, notes}};
    for (const QJsonArray &entries : reloads) {
        table.reload(entries, LYModeRunning, {});
        for (int row = 0; row < int(entries.size()); ++row) {
            SCOPED_TRACE(entries.at(row)["name"].toString().toStdString());
            EXPECT_EQ(shownIcon(table, row), drawnIcon(entries.at(row).toObject()));
        }
    }
    EXPECT_NE(drawnIcon(safari), drawnIcon(renamed));
}

// Names and bundle paths are other programs': whatever they hold, a row shows
// the name on one line, control characters as the run log writes them and a
// direction override as what it is; its tool tip, the path, too.
TEST_F(ApplicationTableTest, EachNameKeepsToItsRowsOneLine) {
    QJsonArray entries;
    for (const LYForeignName &c : LYForeignNames())
        entries.append(entry("com.example." + QString::number(entries.size()), c.name));
    LYApplicationTable table;
    table.reload(entries, LYModeCustom, {});
    for (int row = 0; row < int(entries.size()); ++row) {
        const LYForeignName &c = LYForeignNames()[row];
        SCOPED_TRACE(c.name.toStdString());
        QWidget *cell = table.cellWidget(row, 0);
        const QList<LYDrawnRun> drawn = LYDrawnText(*cell);
        EXPECT_EQ(LYReadLines(drawn), QStringList{c.shown});
        EXPECT_EQ(LYLayoutCharacters(drawn), QString());
        for (const QWidget *shown : cell->findChildren<QWidget *>())
            EXPECT_EQ(LYLayoutCharacters(shown->toolTip()), QString());
    }
}

} // namespace
