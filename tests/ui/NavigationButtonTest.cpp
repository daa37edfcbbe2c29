/*
 * Renders the navigation button in a small host window and judges it by its pixels: the tinted
 * pill behind a checked button, the left edge of its content, and the pill's colour after a switch
 * to the dark palette. Expected pill colours are computed by laying the accent at 12% opacity over
 * the host's background.
 */
#include "UiFixture.h"
#include "ui/LYNavigationButton.h"
#include "ui/QYColor.h"
#include "ui/QYFont.h"
#include "ui/QYSymbol.h"

namespace {

using NavigationButtonTest = UiTest;

// First column, from the left, with a pixel that is not the face behind the
// content: where image or title starts. Rows below the pill's rounded corners.
int firstInkColumn(const QImage &image, const QColor &background) {
    // Columns form the outer loop, so the first hit is the leftmost. For a height of 34, rows 9 to
    // 24 are searched. A result of -1 means nothing was drawn, which fails the lower bound of 12
    // in the test below.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 9; y < image.height() - 9; ++y)
            if (!near(image.pixelColor(x, y), background, 12))
                return x;
    return -1;
}

TEST_F(NavigationButtonTest, PillOnlyInTheOnStateAndContentStartsTwelvePointsIn) {
    const QColor background(hostBackground);
    QColor accent = QYColor(QYColorRole::Accent).resolve(lightPalette());
    accent.setAlphaF(0.12f);
    const QColor pill = over(accent, background);
    struct Case {
        const char *name;
        const char *symbol;
        bool on;
    };
    for (const Case &c : {Case{"off, title only", "", false},
                          {"on, title only", "", true},
                          {"on, with image", "square.grid.2x2", true}}) {
        SCOPED_TRACE(c.name);
        auto window = host(QSize(208, 34));
        auto *button = new LYNavigationButton("应用切换", window.get());
        button->setGeometry(0, 0, 208, 34);
        button->setFlat(true);
        button->setCheckable(true);
        button->setChecked(c.on);
        button->setAlignment(Qt::AlignLeft);
        button->setFont(QYSystemFont(14, QFont::Medium));
        button->setIcon(QYSymbolIcon(c.symbol));
        button->setIconSize(QSize(14, 14));
        const QImage image = snapshot(*window);

        // The colour behind the content depends on the state; searching a checked button against
        // the plain background would take the pill itself for ink.
        const QColor face = c.on ? pill : background;
        // Near the right end at half height, clear of the left-aligned title.
        EXPECT_TRUE(near(pixel(image, 200, 17), face));
        EXPECT_TRUE(near(pixel(image, 0, 0), background)); // rounded corner of the pill
        const int start = firstInkColumn(image, face);
        EXPECT_GE(start, 12);
        EXPECT_LE(start, 14);
    }
}

TEST_F(NavigationButtonTest, PillFollowsTheAccentColourAcrossAppearances) {
    auto window = host(QSize(208, 34));
    // No title, so the pixel sampled at the centre, 104 by 17, can show only the pill.
    auto *button = new LYNavigationButton(QString(), window.get());
    button->setGeometry(0, 0, 208, 34);
    button->setFlat(true);
    button->setCheckable(true);
    button->setChecked(true);
    // Shown before the switch, so the change reaches a button already on display.
    window->show();
    switchAppearance(darkPalette());
    QColor accent = QYColor(QYColorRole::Accent).resolve(darkPalette());
    accent.setAlphaF(0.12f);
    EXPECT_TRUE(near(pixel(snapshot(*window), 104, 17), over(accent, QColor(hostBackground))));
}

} // namespace
