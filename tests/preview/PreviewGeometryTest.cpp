/*
 * Pins down the arithmetic that sizes preview panels and cards and the pixel sizes captured for
 * them. Window counts, preferred heights and the available room go in, and the resulting columns,
 * widths and heights are compared with worked values. The picker's layout is also passed on to the
 * card, preview and capture functions, so the tests check that these agree with each other. Zero,
 * negative, infinite and NaN inputs are covered, since they must still give usable sizes.
 */
#include "preview/PreviewGeometry.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The name is followed by the four inputs; everything from columns onwards is an expected result.
struct PickerCase {
    const char *name;
    qint64 count;
    double height, maxWidth, maxHeight;
    qint64 columns, rows, pageSize;
    double panelWidth, panelHeight, cardWidth, previewWidth, previewHeight;
};

// Every card of a full page lies inside the panel; every preview is 16:10 and
// lies inside its card.
void expectCardsInside(const WindowPickerLayout &layout, const char *name) {
    // A layout can have fewer rows than a full page: eight windows give 2 x 6 = 12 places although
    // the page size is 18.
    const qint64 onPage = std::min<qint64>(layout.pageSize, layout.rows * layout.columns);
    const QRectF panel(0, 0, layout.panelWidth, layout.panelHeight);
    for (qint64 i = 0; i < onPage; ++i) {
        const QRectF card = LYWindowPickerCardRect(i, onPage, layout);
        const QRectF preview = LYWindowPickerPreviewRect(card);
        // The slack is for rounding in widths such as 1480 / 6, which add up across a row.
        EXPECT_TRUE(panel.adjusted(-0.01, -0.01, 0.01, 0.01).contains(card)) << name << " card " << i;
        EXPECT_TRUE(card.contains(preview)) << name << " preview " << i;
        EXPECT_NEAR(preview.width() * 10 / 16, preview.height(), 1e-9) << name;
    }
}

} // namespace

TEST(PreviewGeometry, WindowPickerLayoutFitsTheRoom) {
    // With six columns in 1600 points, 40 of margin and five gaps of 16 leave 1480, or 246.67 a
    // card. The preview is 16 narrower, 230.67 x 144.17, and a card is 48 taller than its preview,
    // so two rows need 2 x 192.17 + 16 + 40 = 440.33. A further page adds 42. In the 360-point
    // room height is the limit: 700 less 114 of margins, gaps and page bar and 144 of card extras
    // leaves 442, or 147.33 for each of three previews.
    const PickerCase cases[] = {
        {"eight windows", 8, 120, 1600, 900, 6, 2, 18, 1600, 440.33, 246.67, 230.67, 144.17},
        {"twelve windows", 12, 120, 1600, 900, 6, 2, 18, 1600, 440.33, 246.67, 230.67, 144.17},
        {"thirteen windows", 13, 120, 1600, 900, 6, 3, 18, 1600, 648.5, 246.67, 230.67, 144.17},
        {"nineteen windows open a second page", 19, 120, 1600, 900, 6, 3, 18, 1600, 690.5, 246.67, 230.67,
         144.17},
        {"width room 360", 24, 120, 360, 700, 1, 3, 3, 291.73, 700, 251.73, 235.73, 147.33},
        {"width room 709", 24, 120, 709, 700, 3, 3, 9, 709, 626.13, 212.33, 196.33, 122.71},
        {"width room 1280", 24, 120, 1280, 700, 6, 3, 18, 1280, 590.5, 193.33, 177.33, 110.83},
        {"width room 1666 held at 1620", 24, 120, 1666, 700, 6, 3, 18, 1620, 696.75, 250, 234, 146.25},
        {"width room 3440 held at 1620", 24, 120, 3440, 700, 6, 3, 18, 1620, 696.75, 250, 234, 146.25},
        {"one window widened to 420", 1, 120, 1600, 900, 1, 1, 3, 420, 315.5, 380, 364, 227.5},
        {"one tall window capped at 520", 1, 300, 1600, 1000, 1, 1, 3, 560, 403, 520, 504, 315},
        {"no windows", 0, 120, 1600, 900, 1, 1, 3, 420, 315.5, 380, 364, 227.5},
        {"non-finite inputs", 3, notANumber, notANumber, notANumber, 3, 1, 9, 926.4, 256, 284.8, 268.8, 168},
        {"infinite width room", 3, 120, infinity, 900, 3, 1, 9, 926.4, 256, 284.8, 268.8, 168},
        {"height fit skipped below 24 pt", 24, 120, 1600, 160, 6, 3, 18, 1600, 690.5, 246.67, 230.67, 144.17},
    };
    for (const PickerCase &c : cases) {
        const WindowPickerLayout layout =
            LYWindowPickerLayoutForItems(c.count, c.height, c.maxWidth, c.maxHeight);
        EXPECT_EQ(layout.columns, c.columns) << c.name;
        EXPECT_EQ(layout.rows, c.rows) << c.name;
        EXPECT_EQ(layout.pageSize, c.pageSize) << c.name;
        EXPECT_NEAR(layout.panelWidth, c.panelWidth, 0.01) << c.name;
        EXPECT_NEAR(layout.panelHeight, c.panelHeight, 0.01) << c.name;
        EXPECT_NEAR(layout.cardWidth, c.cardWidth, 0.01) << c.name;
        EXPECT_NEAR(layout.previewWidth, c.previewWidth, 0.01) << c.name;
        EXPECT_NEAR(layout.previewHeight, c.previewHeight, 0.01) << c.name;
        // Leaves out the 160-point room and also the NaN row, because a comparison with NaN is
        // false.
        if (c.maxHeight > 160)
            expectCardsInside(layout, c.name);
    }
}

TEST(PreviewGeometry, PickerCardsCentreAShortLastRow) {
    // Eight windows leave two cards in the second row. They take 2 x 246.67 + 16 = 509.33 points,
    // so the row starts at (1600 - 509.33) / 2 = 545.33.
    const WindowPickerLayout layout = LYWindowPickerLayoutForItems(8, 120, 1600, 900);
    const QRectF seventh = LYWindowPickerCardRect(6, 8, layout);
    const QRectF eighth = LYWindowPickerCardRect(7, 8, layout);
    EXPECT_NEAR(seventh.x(), 545.33, 0.01);
    EXPECT_NEAR(eighth.x(), 808, 0.01);
    EXPECT_EQ(seventh.y(), eighth.y());
    EXPECT_NEAR((seventh.left() + eighth.right()) / 2, layout.panelWidth / 2, 0.01);
    EXPECT_NEAR(seventh.height(), layout.previewHeight + 48, 1e-9);

    // An index at or past the count, or below zero, gives an empty rect, and so does a layout
    // without columns.
    EXPECT_EQ(LYWindowPickerCardRect(8, 8, layout), QRectF());
    EXPECT_EQ(LYWindowPickerCardRect(-1, 8, layout), QRectF());
    WindowPickerLayout noColumns = layout;
    noColumns.columns = 0;
    EXPECT_EQ(LYWindowPickerCardRect(0, 8, noColumns), QRectF());
}

TEST(PreviewGeometry, PickerCaptureFollowsTheScreenScale) {
    const WindowPickerLayout one = LYWindowPickerLayoutForItems(1, 120, 1600, 900);
    // The picture area of the single card is 352 x 215.5. Fractions of a pixel are dropped, so
    // scale 1 gives 215 and scale 3 gives 646 from 646.5. A NaN scale acts as 2, and 0 as 1.
    EXPECT_EQ(LYWindowPickerCapturePixels(2, one), QSizeF(704, 431));
    EXPECT_EQ(LYWindowPickerCapturePixels(1, one), QSizeF(352, 215));
    EXPECT_EQ(LYWindowPickerCapturePixels(3, one), QSizeF(1056, 646));
    EXPECT_EQ(LYWindowPickerCapturePixels(notANumber, one), QSizeF(704, 431));
    EXPECT_EQ(LYWindowPickerCapturePixels(0, one), QSizeF(352, 215));
    EXPECT_EQ(LYWindowPickerCapturePixels(3, LYWindowPickerLayoutForItems(1, 300, 1600, 1000)),
              QSizeF(1476, 909));
}

TEST(PreviewGeometry, DockCardLayoutWrapsWithinItsWidths) {
    // Each card adds 34 to its preview's width and the panel another 22, so four cards take 4 x
    // 284.5 + 22 = 1160, while a fifth would pass the limit of 1400. At height 80 the panel is
    // held at 260 and the preview grows to 204 to fill it.
    struct Case {
        const char *name;
        qint64 count;
        double height;
        qint64 columns;
        double panelWidth, previewWidth;
    } const cases[] = {
        {"one window", 1, 150, 1, 306.5, 250.5},
        {"three windows", 3, 150, 3, 875.5, 250.5},
        {"ten windows wrap at four", 10, 150, 4, 1160, 250.5},
        {"held at the minimum width", 1, 80, 1, 260, 204},
    };
    for (const Case &c : cases) {
        const DockCardLayout layout = LYPreviewLayoutForItems(c.count, c.height, 260, 1400);
        EXPECT_EQ(layout.columns, c.columns) << c.name;
        EXPECT_NEAR(layout.panelWidth, c.panelWidth, 0.01) << c.name;
        EXPECT_NEAR(layout.previewWidth, c.previewWidth, 0.01) << c.name;
    }
    // One card would like 306.5 points, but the room wins and the panel stays at 300. There is at
    // least one column even when the room is NaN.
    const DockCardLayout narrow = LYPreviewLayoutForItems(10, 150, 260, 300);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_NEAR(narrow.panelWidth, 300, 1e-9);
    EXPECT_EQ(LYPreviewLayoutForItems(3, 150, 260, notANumber).columns, 1);
}

TEST(PreviewGeometry, DockCaptureClampsItsInputs) {
    EXPECT_EQ(LYPreviewCapturePixels(80, 2, 204), QSizeF(408, 160));
    EXPECT_EQ(LYPreviewCapturePixels(notANumber, infinity, 0), QSizeF(728, 240));
    EXPECT_EQ(LYPreviewCapturePixels(500, 0.5, -3), QSizeF(501, 300));
    // Twice 250.25 is 500.5 and comes out as 501, so the width is rounded here and not cut off as
    // in the picker.
    EXPECT_EQ(LYPreviewCapturePixels(150, 2, 250.25), QSizeF(501, 300));
}
