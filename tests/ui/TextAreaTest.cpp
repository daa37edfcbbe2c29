/*
 * Checks that TextArea builds an editable, fixed-pitch plain text box in the given parent and
 * hands the same widget back through its out pointer.
 */
#include "ui/TextArea.h"
#include "UiFixture.h"
#include "ui/QYFont.h"

#include <QFontInfo>
#include <QPlainTextEdit>

namespace {

using TextAreaTest = UiTest;

TEST_F(TextAreaTest, BorderedEditablePlainTextInTheParentAtTheFrame) {
    QWidget parent;
    QPlainTextEdit *textView = nullptr;
    QPlainTextEdit *area = TextArea(&parent, &textView, QRectF(28, 112, 500, 300));
    EXPECT_EQ(textView, area);
    EXPECT_EQ(area->parentWidget(), &parent);
    EXPECT_EQ(area->geometry(), QRect(28, 112, 500, 300));
    EXPECT_FALSE(area->isReadOnly());
    EXPECT_EQ(area->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area->font().pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(area->font()).fixedPitch());

    // Tags, curly quotes and a double hyphen have to come back exactly as they went in.
    area->setPlainText("<b>“引号”--</b>");
    EXPECT_EQ(area->toPlainText(), "<b>“引号”--</b>");
    // The out pointer is optional: null is accepted.
    EXPECT_EQ(TextArea(&parent, nullptr, QRectF(0, 0, 10, 10))->parentWidget(), &parent);
}

} // namespace
