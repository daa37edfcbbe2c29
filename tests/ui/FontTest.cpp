#include "UiFixture.h"
#include "ui/QYFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

namespace {

using FontTest = UiTest;

QImage drawn(const QFont &font, const QString &text) {
    QImage image(640, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect().adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// The installed families have no medium face: a medium text is drawn with the
// regular faces whichever weight is asked, so asking regular shares the
// regular text's font engines and must not change a pixel.
TEST_F(FontTest, MediumWithoutAMediumFaceDrawsTheSameAsRegular) {
    const QString text = "应用切换 Dock 预览 App 9 ⌘1 0.25";
    for (const double size : {10.0, 11.0, 12.0, 14.0, 26.0}) {
        SCOPED_TRACE(size);
        const QFont shared = QYSystemFont(size, QFont::Medium);
        EXPECT_EQ(shared.weight(), QFont::Normal);
        QFont asked = shared;
        asked.setWeight(QFont::Medium);
        EXPECT_EQ(drawn(shared, text), drawn(asked, text));
    }
    // Semibold draws differently (bold faces), and stays as asked.
    EXPECT_EQ(QYSystemFont(14, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_EQ(QYSystemFont(14, QFont::Bold).weight(), QFont::Bold);
}

// The program's default font names the families its alias resolves to, so
// that its texts share font engines with the pages': every text, Chinese,
// symbols and the simulated desktop's labels among them, must draw exactly
// as with the alias.
TEST_F(FontTest, NamingTheResolvedFamiliesDrawsTheSameAsTheAlias) {
    const QString text = "岚页 — 应用切换 Safari ⌘ = Ctrl ⌃ ⌥ ⇧ ♪ ❚❚ · 980 × 640（模拟）";
    for (const QString &family : {QApplication::font().family(), QStringLiteral("Sans Serif")}) {
        for (const int pixels : {12, 13, 15, 34}) {
            for (const bool bold : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(family).arg(pixels).arg(bold).toStdString());
                QFont alias(family);
                alias.setPixelSize(pixels);
                alias.setBold(bold);
                const QFont named = QYWithNamedFamilies(alias);
                EXPECT_EQ(named.families().first(), QFontInfo(alias).family());
                EXPECT_TRUE(named.families().contains(QYChineseFamily()));
                EXPECT_EQ(drawn(named, text), drawn(alias, text));
            }
        }
    }
}

// A family with a face nearer medium than its regular one (URW Gothic: Book
// 383, Demi 600) keeps medium, which it draws with Demi.
TEST_F(FontTest, MediumStaysWhenAFamilyHasANearerFace) {
    const QString family = "URW Gothic";
    if (!QFontDatabase::hasFamily(family))
        GTEST_SKIP() << "URW Gothic is not installed";
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(family, 13));
    const QFont::Weight weight = QYSystemFont(13, QFont::Medium).weight();
    QApplication::setFont(saved);
    EXPECT_EQ(weight, QFont::Medium);
}

} // namespace
