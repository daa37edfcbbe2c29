#include "UiFixture.h"
#include "ui/QYColor.h"
#include "ui/QYSurface.h"

namespace {

using SurfaceTest = UiTest;

QColor border(const QPalette &palette) {
    return QYBlend(QYColor(QYColorRole::ControlBackground).resolve(palette),
                   QYColor(QYColorRole::Separator).resolve(palette), 0.16);
}

TEST_F(SurfaceTest, NewCardHasTheDefaults) {
    QYSurface card;
    EXPECT_EQ(card.fillColor(), QYColor(QYColorRole::ControlBackground));
    EXPECT_EQ(card.cornerRadius(), 12);
    EXPECT_TRUE(card.drawsBorder());
}

// Face in the middle, outline along the top edge, and what one point inside
// the corner shows. The shape is inset by half a point: without an outline the
// edge pixels are half covered.
TEST_F(SurfaceTest, DrawsFaceOutlineAndCornersAsConfigured) {
    const QColor background(hostBackground);
    const QColor face = QYColor(QYColorRole::ControlBackground).resolve(lightPalette());
    const QColor halfFace = QYBlend(background, face, 0.5);
    struct Case {
        const char *name;
        double radius;
        bool border;
        QColor topEdge, corner;
    };
    const Case cases[] = {
        {"defaults", 12, true, border(lightPalette()), background},
        {"no border", 12, false, halfFace, background},
        {"square corners", 0, true, border(lightPalette()), face},
        {"square, no border", 0, false, halfFace, face},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = host(QSize(200, 100));
        auto *card = new QYSurface(QRect(0, 0, 200, 100), window.get());
        card->setCornerRadius(c.radius);
        card->setDrawsBorder(c.border);
        const QImage image = snapshot(*window);
        EXPECT_TRUE(near(pixel(image, 100, 50), face));
        EXPECT_TRUE(near(pixel(image, 100, 0), c.topEdge));
        EXPECT_TRUE(near(pixel(image, 1, 1), c.corner));
        // The outline is one point wide: the row below it is face again.
        EXPECT_TRUE(near(pixel(image, 100, 1), face));
    }
}

TEST_F(SurfaceTest, RedrawsWithTheNewColoursAfterAnAppearanceChange) {
    auto window = host(QSize(200, 100));
    auto *card = new QYSurface(window.get());
    card->setGeometry(0, 0, 200, 100);
    window->show();
    EXPECT_TRUE(near(pixel(snapshot(*window), 100, 50), lightPalette().color(QPalette::Base)));

    switchAppearance(darkPalette());
    const QImage dark = snapshot(*window);
    EXPECT_TRUE(near(pixel(dark, 100, 50), darkPalette().color(QPalette::Base)));
    EXPECT_TRUE(near(pixel(dark, 100, 0), border(darkPalette())));
}

} // namespace
