#include "UiFixture.h"
#include "ui/QYFont.h"
#include "ui/QYTableHeader.h"

#include <QTableWidget>

namespace {

using TableHeaderTest = UiTest;

// Measured in the font they are drawn in, headers keep the height Qt gives
// them measuring in bold, so no table moves by a pixel: Chinese and Latin
// labels, at the default size and at the pages' sizes. (Widths follow the
// text drawn; the program's tables fix or stretch their columns.)
TEST_F(TableHeaderTest, HeadersKeepTheHeightOfBoldMeasuring) {
    const QStringList labels{"应用", "快捷键 · 点击修改", "位置 (X, Y)", "Safari"};
    for (const QFont &font : {QApplication::font(), QYSystemFont(12), QYSystemFont(13), QYSystemFont(14)}) {
        SCOPED_TRACE(font.toString().toStdString());
        QTableWidget standard(3, int(labels.size())), ours;
        QYUseTableHeaders(&ours, int(labels.size()));
        ours.setRowCount(3);
        for (QTableWidget *table : {&standard, &ours}) {
            table->setFont(font);
            table->setHorizontalHeaderLabels(labels);
        }
        EXPECT_EQ(ours.horizontalHeader()->sizeHint().height(),
                  standard.horizontalHeader()->sizeHint().height());
        EXPECT_EQ(ours.columnCount(), int(labels.size()));
        for (QHeaderView *header : {ours.horizontalHeader(), ours.verticalHeader()}) {
            EXPECT_TRUE(header->highlightSections());
            EXPECT_TRUE(header->sectionsClickable());
        }
    }
}

} // namespace
