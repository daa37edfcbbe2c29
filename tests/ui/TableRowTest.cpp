/*
 * Checks how a table row paints its selection band and how the labels in its cells change colour
 * with it. Two flags work together: selected and emphasized give the accent band and the selected
 * text colour, while selected alone gives the grey band and leaves the labels as they were. The
 * band is read from pixels, the label colours from the labels themselves.
 */
#include "UiFixture.h"
#include "ui/QYColor.h"
#include "ui/QYLabel.h"
#include "ui/QYProfileRowView.h"
#include "ui/QYTableCellView.h"
#include "ui/QYText.h"

#include <QPainter>

namespace {

using TableRowTest = UiTest;

// A table 200 wide showing a 400-wide row scrolled 100 to the right: the row
// sits at x -100 in the table's visible area.
struct ScrolledTable {
    std::unique_ptr<QWidget> window;
    // Owned through its parents by the window, so it is valid only as long as this struct is.
    QYProfileRowView *row;

    explicit ScrolledTable(std::unique_ptr<QWidget> host) : window(std::move(host)) {
        auto *table = new QWidget(window.get());
        table->setGeometry(0, 0, 200, 50);
        row = new QYProfileRowView(table);
        row->setGeometry(-100, 0, 400, 50);
    }
    QImage image() const { return snapshot(*window); }
};

TEST_F(TableRowTest, SelectionCoversOnlyTheVisiblePartInTheRightColour) {
    const QColor background(hostBackground);
    struct Case {
        const char *name;
        bool selected, emphasized;
        // Empty when no band is expected and the host's background shows through.
        std::optional<QYColorRole> band;
    };
    const Case cases[] = {
        {"not selected", false, true, std::nullopt},
        {"selected, table not focused", true, false, QYColorRole::UnemphasizedSelectedContentBackground},
        {"selected in the focused table", true, true, QYColorRole::Accent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledTable table(host(QSize(200, 50)));
        table.row->setSelected(c.selected);
        table.row->setEmphasized(c.emphasized);
        const QImage image = table.image();
        const QColor fill = c.band ? QYColor(*c.band).resolve(lightPalette()) : background;
        // Inset 5 from the visible edges and 1 from the row's top and bottom.
        EXPECT_TRUE(near(pixel(image, 100, 25), fill));
        // The visible part is 200 wide, so the band runs from 5 to 195: 6 and 193 lie inside, 3
        // and 197 outside. Inset from the whole row instead, it would run from -95 to 295 and
        // cover all four.
        EXPECT_TRUE(near(pixel(image, 6, 25), fill));
        EXPECT_TRUE(near(pixel(image, 193, 25), fill));
        EXPECT_TRUE(near(pixel(image, 3, 25), background));
        EXPECT_TRUE(near(pixel(image, 197, 25), background));
        EXPECT_TRUE(near(pixel(image, 100, 0), background));
        EXPECT_TRUE(near(pixel(image, 100, 1), fill, 40)); // partly covered edge row
    }
}

TEST_F(TableRowTest, RowWithoutTableDrawsNoSelection) {
    QYProfileRowView row;
    row.resize(100, 40);
    row.setSelected(true);
    row.setEmphasized(true);
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without a parent there is no visible part to fit the band to, so nothing is drawn even with
    // both flags set.
    row.drawSelectionInRect(painter, row.rect());
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(50, 20)), 0);
}

TEST_F(TableRowTest, CellLabelsFollowTheRowSelection) {
    QYProfileRowView row;
    auto *cell = new QYTableCellView(&row);
    QYLabel *title = QYText("工作布局", std::nullopt, 13, QFont::Medium);
    QYLabel *detail = QYText("3 个应用", QYColorRole::SecondaryLabel, 11, QFont::Normal);
    QYLabel *extra = QYText("内建显示屏", QYColorRole::SecondaryLabel, 10, QFont::Normal);
    for (QYLabel *label : {title, detail, extra})
        label->setParent(cell);
    // Only the title is registered as the text field; the other two are plain children of the cell
    // and still have to follow the selection.
    cell->setTextField(title);

    row.setSelected(true);
    row.setEmphasized(true);
    EXPECT_EQ(cell->backgroundStyle(), QYBackgroundStyle::Emphasized);
    for (QYLabel *label : {title, detail, extra})
        EXPECT_EQ(label->textColor(), QYColor(QYColorRole::AlternateSelectedControlText));

    // Emphasized stays on, so this shows that it has no effect without a selection. Each label has
    // to get back its own colour, not a common one.
    row.setSelected(false);
    EXPECT_EQ(cell->backgroundStyle(), QYBackgroundStyle::Normal);
    EXPECT_EQ(title->textColor(), QYColor(QYColorRole::Label));
    EXPECT_EQ(detail->textColor(), QYColor(QYColorRole::SecondaryLabel));
    EXPECT_EQ(extra->textColor(), QYColor(QYColorRole::SecondaryLabel));

    // Selected in a table that is not focused: the selection is grey, so the
    // labels keep their normal colours.
    row.setSelected(true);
    // Emphasized was still on, so selecting the row again called for the selected colours;
    // clearing the flag has to undo that.
    row.setEmphasized(false);
    EXPECT_EQ(title->textColor(), QYColor(QYColorRole::Label));
}

} // namespace
