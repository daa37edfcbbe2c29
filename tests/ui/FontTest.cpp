#include "UiFixture.h"
#include "ui/QYFont.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

using FontTest = UiTest;

QImage drawn(const QFont &font, const QString &text) {
    QImage image(420, 60, QImage::Format_ARGB32_Premultiplied);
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
