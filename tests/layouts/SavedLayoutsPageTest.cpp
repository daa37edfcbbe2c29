/*
 * Checks what the saved-layouts page and its display map show for a given store. Most tests fill
 * the fixture's profile array, call refresh() and then read titles, tables and buttons; a changed
 * store reaches the page only through that call. The configuration fingerprint ties a stored
 * layout to the current displays and decides which one counts as current. Later tests read back
 * the text actually drawn in rows and in the map, and the last one feeds the map directly without
 * a page.
 */
#include "LayoutsPageFixture.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYDisplayView.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYDrawnText.h"
#include "support/LYForeignNames.h"
#include "ui/QYLabel.h"
#include "ui/QYSymbolView.h"

#include <QLabel>
#include <QTableWidget>

namespace {

// The texts of a row's labels, in child order.
QStringList labelsOf(QWidget *cell) {
    QStringList texts;
    for (QYLabel *label : cell->findChildren<QYLabel *>())
        texts << label->text();
    return texts;
}

// With no profile stored, the page still describes the live displays, so the summary and the map
// hold one display while the restore, arrange and save-active buttons stay disabled. The counter
// reads 0 / 0 instead of being blank.
TEST_F(LayoutsPageTest, EmptyStoreShowsTheCurrentDisplaysAndOffersANewLayout) {
    page.refresh();
    EXPECT_EQ(page.profileTitle()->text(), "尚未保存布局");
    EXPECT_EQ(page.profileDetail()->text(), "先摆好窗口，再点击右上角“保存新布局”。");
    EXPECT_EQ(page.saveButton()->text(), "保存新布局…");
    EXPECT_EQ(page.saveButton()->toolTip(), "读取当前显示配置中的应用窗口并新建布局");
    EXPECT_EQ(page.screenSummary()->text(), "1 块显示器");
    EXPECT_EQ(page.displayView()->displays().size(), 1);
    EXPECT_FALSE(page.restoreButton()->isEnabled());
    EXPECT_FALSE(page.arrangeButton()->isEnabled());
    EXPECT_FALSE(page.saveActiveButton()->isEnabled());
    EXPECT_FALSE(page.emptyLabel()->isHidden());
    EXPECT_EQ(page.countLabel()->text(), "已选 0 / 0 项");
    EXPECT_EQ(page.layoutCountLabel()->text(), "0");
}

// Two layouts of this configuration: the page marks and selects the first,
// which is the one saving acts on; the second reads as not the saved target.
TEST_F(LayoutsPageTest, PageAndStoreAgreeOnTheCurrentLayoutAmongTwoOfOneConfiguration) {
    // A profile belongs to this configuration when its fingerprint equals this one. "elsewhere"
    // does not match, so OTHER in row 0 is passed over and A in row 1 becomes current.
    const QString here = currentFingerprint();
    engine.profiles() = QJsonArray{profile("OTHER", "elsewhere"), profile("A", here, {rule("R1", "com.a")}),
                                   profile("B", here)};
    page.refresh();

    ASSERT_TRUE(capture.currentProfile());
    EXPECT_EQ(capture.currentProfile()->value("id"), "A");
    ASSERT_EQ(page.selectedRow(), 1);
    EXPECT_EQ(page.saveButton()->text(), "更新此布局…");
    EXPECT_EQ(page.saveButton()->toolTip(), "重新读取当前显示配置中的应用窗口，替换“布局 A”的全部应用规则");
    EXPECT_EQ(page.profileDetail()->text(), "当前显示配置 · 1 块显示器 · 1 个应用规则");
    // B in row 2 has the same fingerprint as A, yet only row 1 carries the "当前" mark: the first
    // match alone is current.
    const struct {
        int row;
        QString secondLine;
    } rows[] = {{0, "0 个应用 · 1 块屏幕"}, {1, "1 个应用 · 1 块屏幕 · 当前"}, {2, "0 个应用 · 1 块屏幕"}};
    // value(1) picks the second label and yields an empty string if there is none, so a missing
    // line fails the comparison instead of reading out of range.
    for (const auto &row : rows)
        EXPECT_EQ(labelsOf(page.profileTable()->cellWidget(row.row, 0)).value(1), row.secondLine) << row.row;

    // B matches the displays but is not the layout that saving updates, so the button stops
    // offering an update and the detail line says what saving acts on.
    page.profileTable()->selectRow(2);
    EXPECT_EQ(page.saveButton()->text(), "保存本机窗口…");
    EXPECT_TRUE(page.profileDetail()->text().endsWith(" · 保存按钮针对本机当前屏幕配置"));
    page.profileTable()->selectRow(0);
    EXPECT_TRUE(page.profileDetail()->text().startsWith("其他显示配置"));
}

TEST_F(LayoutsPageTest, RefreshKeepsTheSelectedLayoutAndFallsBackWhenItIsGone) {
    const QString here = currentFingerprint();
    // H is the only layout of this configuration, so it is what the page falls back to.
    engine.profiles() = QJsonArray{profile("X", "elsewhere"), profile("Y", "elsewhere"), profile("H", here)};
    page.refresh();
    // Row 1 is neither the first row nor the current layout, so staying there after the refresh
    // shows that the user's choice was kept rather than picked anew.
    page.profileTable()->selectRow(1);
    page.refresh();
    EXPECT_EQ(page.selectedRow(), 1);

    // Y's id is now gone and H moves up from row 2 to row 1, where the selection lands as the
    // layout of this configuration.
    engine.profiles().removeAt(1); // deleted elsewhere
    page.refresh();
    EXPECT_EQ(page.selectedProfile()->value("id"), "H");
}

TEST_F(LayoutsPageTest, RuleSelectionDrivesCountersAndButtons) {
    QJsonArray rules;
    for (int i = 0; i < 5; ++i)
        rules.append(rule(QString("R%1").arg(i), QString("com.app%1").arg(i)));
    engine.profiles() = QJsonArray{profile("A", currentFingerprint(), rules)};
    page.refresh();
    ASSERT_EQ(page.recordTable()->rowCount(), 5);
    EXPECT_TRUE(page.emptyLabel()->isHidden());

    // One selection and the state it must produce. Editing needs exactly one rule and deleting at
    // least one; the delete title shows a number only from two up. Selecting all is offered until
    // all five are selected, deselecting as soon as one is.
    struct Case {
        QList<int> rows;
        QString count, deleteTitle;
        bool edit, remove, selectAll, deselect;
    };
    const Case cases[] = {
        {{}, "已选 0 / 5 项", "删除所选", false, false, true, false},
        {{3}, "已选 1 / 5 项", "删除所选", true, true, true, true},
        {{1, 3}, "已选 2 / 5 项", "删除所选（2）", false, true, true, true},
        {{0, 1, 2, 3, 4}, "已选 5 / 5 项", "删除所选（5）", false, true, false, true},
    };
    for (const Case &c : cases) {
        // The Select flag below adds to what is already selected, so each case starts from nothing
        // and does not depend on the one before it.
        page.deselectAllRecords();
        for (int row : c.rows)
            page.recordTable()->selectionModel()->select(page.recordTable()->model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
        SCOPED_TRACE(c.count.toStdString());
        EXPECT_EQ(page.countLabel()->text(), c.count);
        EXPECT_EQ(page.deleteRecordButton()->text(), c.deleteTitle);
        EXPECT_EQ(page.editRecordButton()->isEnabled(), c.edit);
        EXPECT_EQ(page.deleteRecordButton()->isEnabled(), c.remove);
        EXPECT_EQ(page.selectAllButton()->isEnabled(), c.selectAll);
        EXPECT_EQ(page.deselectAllButton()->isEnabled(), c.deselect);
    }
    // The last case leaves all five rows selected, and their ids come back in row order.
    EXPECT_EQ(page.selectedRecordIDs(), QStringList({"R0", "R1", "R2", "R3", "R4"}));
}

// A rule shows the icon of the application the workspace finds for it, else
// the symbol of any application.
TEST_F(LayoutsPageTest, RuleRowsNameTheApplicationAndItsDisplay) {
    desktop().workspace().installApplication(
        {.bundleID = "com.editor", .name = "编辑器", .color = Qt::darkCyan});
    QJsonArray displays = capture.currentDisplays();
    // toObject() returns a copy, so the renamed display has to be written back into the array
    // before the layout takes it.
    QJsonObject builtIn = displays[0].toObject();
    builtIn.insert("name", "Color LCD");
    displays[0] = builtIn;
    QJsonObject labelled = rule("R1", "com.editor", "编辑器");
    labelled.insert("label", "写作");
    labelled.insert("displayID", builtIn.value("id"));
    // This rule names no application, and its display id matches none in the layout, so both lines
    // of its row fall back to general wording.
    QJsonObject anonymous = rule("R2", "", "");
    anonymous.insert("displayID", "gone");
    QJsonObject layout = profile("A", currentFingerprint(), {labelled, anonymous});
    layout.insert("displays", displays);
    engine.profiles() = QJsonArray{layout};
    page.refresh();

    EXPECT_EQ(labelsOf(page.recordTable()->cellWidget(0, 0)),
              QStringList({QYIsolatedName("编辑器") + " · 写作", QYIsolatedName("内建显示屏")}));
    EXPECT_EQ(labelsOf(page.recordTable()->cellWidget(1, 0)), QStringList({"应用", "所有普通窗口"}));
    // Gives the first pixmap found among the cell's labels, or a null image when the row has none.
    // The return type is spelled out because the empty braces at the end could not be deduced.
    const auto iconOf = [&](int row) -> QImage {
        for (const QLabel *label : page.recordTable()->cellWidget(row, 0)->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                return label->pixmap().toImage();
        return {};
    };
    const QImage editor = iconOf(0);
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor.size(), QSize(28, 28));
    const QColor tile = editor.pixelColor(4, 14); // left of its initial
    // Qt::darkCyan is 0, 128, 128, the colour the application was installed with; the tolerance of
    // 2 allows for rounding in drawing.
    EXPECT_NEAR(tile.red(), 0x00, 2);
    EXPECT_NEAR(tile.green(), 0x80, 2);
    EXPECT_NEAR(tile.blue(), 0x80, 2);
    // Icon and symbol exclude each other: row 0 has the icon and no symbol view, row 1 the
    // reverse.
    EXPECT_EQ(page.recordTable()->cellWidget(0, 0)->findChild<QYSymbolView *>(), nullptr);
    EXPECT_TRUE(iconOf(1).isNull());
    EXPECT_NE(page.recordTable()->cellWidget(1, 0)->findChild<QYSymbolView *>(), nullptr);
    EXPECT_EQ(labelsOf(page.recordTable()->cellWidget(0, 1)), QStringList({"10, 20"}));
    EXPECT_EQ(labelsOf(page.recordTable()->cellWidget(0, 2)), QStringList({"800 × 600"}));
    // The map translates the built-in name only for the eye.
    EXPECT_TRUE(page.displayView()->accessibilityValue().startsWith("Color LCD，1512 × 982，位置 0, 0"));
}

// Names are the applications' own: whatever a rule's name holds, its row
// shows it on one line, control characters as the run log writes them and a
// direction override as what it is, and the note after it in its place.
TEST_F(LayoutsPageTest, EachRulesNameKeepsToItsRowsLine) {
    QJsonArray rules;
    for (const LYForeignName &c : LYForeignNames()) {
        // The size is read before the append, so ids run from R0 and rule i sits in row i, which
        // lets the loop below pair rows with names.
        QJsonObject named = rule("R" + QString::number(rules.size()), "com.example.app", c.name);
        named.insert("label", "备注 2");
        rules.append(named);
    }
    engine.profiles() = QJsonArray{profile("A", currentFingerprint(), rules)};
    page.refresh();
    ASSERT_EQ(page.recordTable()->rowCount(), rules.size());
    for (int row = 0; row < rules.size(); ++row) {
        const LYForeignName &c = LYForeignNames()[row];
        SCOPED_TRACE(c.name.toStdString());
        QWidget *cell = page.recordTable()->cellWidget(row, 0);
        // A fixed size keeps the drawn lines independent of the table's column widths.
        cell->resize(400, 46);
        const QList<LYDrawnRun> drawn = LYDrawnText(*cell);
        EXPECT_EQ(LYReadLines(drawn), QStringList({c.shown + " · 备注 2", "所有普通窗口"}))
            << LYReadLines(drawn).join("|").toStdString();
        EXPECT_EQ(LYLayoutCharacters(drawn), QString());
        // Tooltips are not part of the drawn text, so they are checked separately for each child
        // widget.
        for (const QWidget *shown : cell->findChildren<QWidget *>())
            EXPECT_EQ(LYLayoutCharacters(shown->toolTip()), QString());
    }
}

// A display's name comes from the system as an application's does: each
// rule's second line and the arrangement map show it on its one line, control
// characters as the run log writes them and a direction override as what it
// is; the map's resolution stays on the line below.
TEST_F(LayoutsPageTest, DisplayNamesKeepToTheirLineInTheRulesAndTheMap) {
    QList<LYForeignName> names = LYForeignNames();
    // Adds a name with a right-to-left override, a line break and an ellipsis. The first two must
    // appear as escapes, while the ellipsis is ordinary text and stays.
    names.append(LYForeignName{"\u202EoidutS\n…", "\\u202EoidutS\\n…"});
    QJsonArray displays, rules;
    // Name i goes to display Di and rule Ri, so one row number finds all three. Displays 1000 wide
    // at x = 1000 × i stand side by side without overlapping.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString id = "D" + QString::number(i);
        displays.append(QJsonObject{{"id", id},
                                    {"name", names[i].name},
                                    {"x", 1000 * i},
                                    {"y", 0},
                                    {"width", 1000},
                                    {"height", 500}});
        QJsonObject placed = rule("R" + QString::number(i), "com.example.app", "应用");
        placed.insert("displayID", id);
        rules.append(placed);
    }
    QJsonObject layout = profile("A", currentFingerprint(), rules);
    layout.insert("displays", displays);
    engine.profiles() = QJsonArray{layout};
    page.refresh();
    ASSERT_EQ(page.recordTable()->rowCount(), names.size());
    for (int row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(names[row].shown.toStdString());
        QWidget *cell = page.recordTable()->cellWidget(row, 0);
        cell->resize(400, 46);
        const QList<LYDrawnRun> drawn = LYDrawnText(*cell);
        EXPECT_EQ(LYReadLines(drawn), QStringList({"应用", names[row].shown}));
        EXPECT_EQ(LYLayoutCharacters(drawn), QString());

        // A map of its own for each display, so every line read from it belongs to that display.
        // Alone, 1000 × 500 is scaled by min(400/1000, 106/500) = 0.212 to 212 × 106, less the
        // inset.
        QYDisplayView map;
        map.resize(432, 130);
        map.setDisplays({displays[row]});
        const QList<LYDrawnRun> mapped = LYDrawnText(map);
        EXPECT_EQ(LYReadLines(mapped), QStringList({names[row].shown, "1000 × 500"}));
        EXPECT_EQ(LYLayoutCharacters(mapped), QString());
    }
}

// While an operation runs the store belongs to the work queue: the page keeps
// showing and answering from its snapshot.
TEST_F(LayoutsPageTest, WhileBusyThePageReadsItsSnapshotNotTheStore) {
    engine.profiles() = QJsonArray{profile("A", currentFingerprint())};
    page.refresh();
    // Set before the store changes, so the next refresh already runs as busy and must leave the
    // snapshot with A in place.
    busy = true;
    engine.profiles()[0] = profile("CHANGED", currentFingerprint());
    page.refresh();
    EXPECT_EQ(page.selectedProfile()->value("id"), "A");
    EXPECT_EQ(page.profileTitle()->text(), "布局 A");
    // Recomputing the buttons from a selection change must not enable them while the operation
    // runs.
    page.updateRecordSelection();
    EXPECT_FALSE(page.restoreButton()->isEnabled());
    EXPECT_FALSE(page.saveActiveButton()->isEnabled());
    busy = false;
    page.refresh();
    EXPECT_EQ(page.selectedProfile()->value("id"), "CHANGED"); // the last with the id, else the current
}

TEST(DisplayViewTest, DrawsTheArrangementCentredWithTheTopmostDisplayOnTop) {
    QYDisplayView view;
    view.resize(432, 130);
    // B lies to the right of A and, with its negative y, above it. It has no name, so it is read
    // out as a plain "显示器".
    const QJsonArray displays{
        QJsonObject{{"id", "A"},
                    {"name", "Built-in Retina Display"},
                    {"x", 0},
                    {"y", 0},
                    {"width", 1000},
                    {"height", 500}},
        QJsonObject{{"id", "B"}, {"x", 1000}, {"y", -500}, {"width", 1000}, {"height", 500}},
    };
    view.setDisplays(displays);
    const QList<QRectF> rects = view.displayRects();
    ASSERT_EQ(rects.size(), 2);
    // Union 2000 × 1000; scale min(400/2000, 106/1000) = 0.106; margins 110, 12.
    EXPECT_NEAR(rects[0].left(), 110 + 3, 1e-9);
    EXPECT_NEAR(rects[1].top(), 12 + 3, 1e-9);
    // The union starts at y = -500, so A's top is 12 + 500 × 0.106 + 3 = 68 against 15 for B.
    EXPECT_GT(rects[0].top(), rects[1].top());
    // 1000 × 0.106 = 106, less the inset of 3 on both sides.
    EXPECT_NEAR(rects[0].width(), 106 - 6, 1e-9);
    EXPECT_EQ(view.accessibilityValue(),
              "Built-in Retina Display，1000 × 500，位置 0, 0；显示器，1000 × 500，位置 1000, -500");
    // The accessibility value above keeps the system's name; the translated one comes from
    // displayName().
    EXPECT_EQ(QYDisplayView::displayName(displays[0].toObject()), "内建显示屏");

    // A display of width 0 gives no area to scale to, so the map yields no rectangles at all.
    view.setDisplays({QJsonObject{{"id", "Z"}, {"width", 0}, {"height", 10}}});
    EXPECT_TRUE(view.displayRects().isEmpty());
}

} // namespace
