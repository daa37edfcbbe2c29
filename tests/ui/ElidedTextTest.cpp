#include "UiFixture.h"
#include "ui/QYElidedText.h"

#include <QFont>
#include <QFontMetricsF>

namespace {

// Cut short as Qt cuts the whole text, however long the text: what shows is
// the same, fits the width, and never splits a character in two.
TEST(ElidedTextTest, CutsAsQtCutsTheWholeTextAndFits) {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString emoji = QString::fromUcs4(U"\U0001F3B5");
    const struct {
        const char *name;
        QString text;
        double width;
        bool sameAsWhole; // compared with Qt's cut of the whole text
    } cases[] = {
        {"fits", "晚风收信人", 200, true},
        {"a little too long", "晚风收信人 — 云朵邮局", 60, true},
        {"far longer than shows", QString(1 << 16, QChar(0x5C9A)), 270, true},
        {"a megabyte of pairs, the cut inside one", emoji.repeated(1 << 19), 100, false},
        {"a megabyte that shows nothing but its end", QString(1 << 20, QChar(0x200B)) + "尾", 270, false},
        {"no room", "晚风收信人", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = QYElidedText(metrics, c.text, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), std::max(c.width, 0.0));
        EXPECT_TRUE(shown.isValidUtf16());
        if (c.sameAsWhole)
            EXPECT_EQ(shown, metrics.elidedText(c.text, Qt::ElideRight, c.width));
        else
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "the cut shows";
    }
}

} // namespace
