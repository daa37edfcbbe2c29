/*
 * Checks that a visual effect view gives its children a light or dark palette of its own, and that
 * its backdrop is rounded and translucent. The backdrop is rendered over the fixture's host
 * colour, so a pixel still showing that colour was left unpainted.
 */
#include "ui/QYColor.h"
#include "ui/QYVisualEffectView.h"
#include "ui/UiFixture.h"

#include <QPainter>

namespace {

class VisualEffectViewTest : public UiTest {
  protected:
    // The backdrop alone, painted over the host colour.
    static QImage backdrop(QYVisualEffectView &view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(hostBackground);
        // Without DrawWindowBackground the view's palette background is not filled in first, which
        // would hide the host colour at the corners.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

TEST_F(VisualEffectViewTest, AppearanceIsThePaletteOfWhatLiesInside) {
    for (bool desktopDark : {false, true}) {
        switchAppearance(desktopDark ? darkPalette() : lightPalette());
        // The mixed pairs count most: there the view's appearance has to win over the desktop's.
        for (bool dark : {false, true}) {
            QYVisualEffectView view(QYMaterial::HUDWindow, dark);
            QWidget inside(&view);
            EXPECT_EQ(QYIsDark(inside.palette()), dark) << desktopDark;
            // The accent stays the desktop's.
            EXPECT_EQ(inside.palette().color(QPalette::Highlight),
                      QApplication::palette().color(QPalette::Highlight));
        }
    }
}

TEST_F(VisualEffectViewTest, RoundedTranslucentBackdropWithTintAndOpacity) {
    QYVisualEffectView view(QYMaterial::Popover, true);
    view.resize(200, 100);
    QImage image = backdrop(view);
    // The corner is cut round; the middle shows the material over what lies behind.
    EXPECT_TRUE(near(pixel(image, 0, 0), QColor(hostBackground)));
    const QColor material = pixel(image, 100, 50);
    EXPECT_FALSE(near(material, QColor(hostBackground), 20));
    EXPECT_LT(material.lightness(), 80);

    // Alpha 64 is about a quarter: over a red of 40, a plain blend gives 64 + 30 = 94, well past
    // the margin of 30.
    view.setTint(QColor(255, 0, 0, 64));
    EXPECT_GT(pixel(backdrop(view), 100, 50).red(), material.red() + 30);

    view.setTint(Qt::transparent);
    view.setOpacity(0);
    EXPECT_TRUE(near(pixel(backdrop(view), 100, 50), QColor(hostBackground)));
}

} // namespace
