#include "UiFixture.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

namespace {

using ChineseTextTest = UiTest;

// Without a CJK font every Chinese text of the program renders as boxes and
// nothing else would notice.
TEST_F(ChineseTextTest, SystemFontsResolveChineseToRealGlyphs) {
    const QString family = QYChineseFamily();
    ASSERT_FALSE(family.isEmpty()) << "no font for Simplified Chinese is installed";
    EXPECT_TRUE(QRawFont::fromFont(QFont(family)).supportsCharacter(QChar(0x5C9A))); // 岚

    const QString text = "岚页窗口布局";
    for (const QFont &font : {QYSystemFont(14), QYMonospacedFont(12)}) {
        SCOPED_TRACE(font.families().join(",").toStdString());
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const QChar ch : text)
                EXPECT_TRUE(run.rawFont().supportsCharacter(ch));
            for (const quint32 index : run.glyphIndexes()) {
                EXPECT_NE(index, 0u); // glyph 0 is the missing-glyph box
                ++glyphs;
            }
        }
        EXPECT_EQ(glyphs, text.size());
    }
}

// The card as a page shows it, written to PNG and read back, with only the
// text area kept.
QImage cardTextPng(const QString &text, const QString &folder) {
    QYSurface card;
    card.resize(260, 64);
    QYPlace(QYText(text, std::nullopt, 22, QFont::Normal), &card, 16, 16, 228, 32);
    const QString file = folder + "/card.png";
    EXPECT_TRUE(card.grab().save(file, "PNG"));
    return QImage(file).copy(16, 16, 228, 32);
}

TEST_F(ChineseTextTest, CardGrabShowsDistinctGlyphsNotBoxes) {
    QTemporaryDir folder;
    const QImage chinese = cardTextPng("岚页窗口布局", folder.path());
    const QColor face = lightPalette().color(QPalette::Base);
    int ink = 0;
    for (int y = 0; y < chinese.height(); ++y)
        for (int x = 0; x < chinese.width(); ++x)
            ink += !near(chinese.pixelColor(x, y), face, 40);
    EXPECT_GT(ink, 200);

    // Missing glyphs all draw the same box: swapped characters would then
    // give the same picture, and so would a row of boxes.
    EXPECT_NE(cardTextPng("页岚", folder.path()), cardTextPng("岚页", folder.path()));
    EXPECT_NE(cardTextPng("岚页", folder.path()), cardTextPng(QString(2, QChar(0x25A1)), folder.path()));
}

} // namespace
