/*
 * Checks the diagram of a target rectangle on a display, from the bare geometry up to the painted
 * pixels. LYRegionDiagramScreen fits the display into a view, and its result is passed to
 * LYRegionDiagramTarget, which places the target by the same scale. The later tests give
 * LYRegionMapView a screen and a target in desktop coordinates, then read its accessible text and
 * sample snapshots of it. Displays without area run through the tests as the edge case.
 */
#include "quicklayout/LYRegionMapView.h"
#include "ui/QYColor.h"
#include "ui/UiFixture.h"

#include <QAccessible>

namespace {

using RegionMapViewTest = UiTest;

// Rectangles equal within the rounding of thirds.
::testing::AssertionResult close(const QRectF &actual, const QRectF &expected) {
    const double e = 0.01;
    if (std::abs(actual.x() - expected.x()) < e && std::abs(actual.y() - expected.y()) < e &&
        std::abs(actual.width() - expected.width()) < e && std::abs(actual.height() - expected.height()) < e)
        return ::testing::AssertionSuccess();
    // Prints the actual rectangle only; the case name from SCOPED_TRACE leads back to the expected
    // one.
    return ::testing::AssertionFailure()
           << actual.x() << ", " << actual.y() << ", " << actual.width() << " × " << actual.height();
}

// In a 600 × 340 view a 16:9 display is drawn 533.33 × 300, centred; the
// diagram counts y upwards, so the top of the display is its upper edge.
TEST_F(RegionMapViewTest, TheDisplayKeepsItsAspectAndTheTargetItsPlaceWhereverTheDisplayIs) {
    const QRectF bounds(0, 0, 600, 340);
    // 300 high leaves 20 above and below in a height of 340; 300 × 16 / 9 = 533.33 wide leaves
    // 33.33 on either side of 600.
    const QRectF diagram(100.0 / 3, 20, 1600.0 / 3, 300);
    struct Case {
        const char *name;
        QRectF screen, target, expected;
    };
    // The scale is 533.33 / 1920 = 5/18, so 960 becomes 266.67. Targets are measured from the
    // display's own corner, hence the negative and the 25-point origins. In the last case 1800
    // becomes 500 from the left, and the lower edge, 60 below the display's top, lands at 320 −
    // 16.67.
    const Case cases[] = {
        {"the whole display", QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), diagram},
        {"top-left quarter of a display left of and above the first", QRectF(-1920, -1080, 1920, 1080),
         QRectF(-1920, -1080, 960, 540), QRectF(100.0 / 3, 170, 800.0 / 3, 150)},
        {"bottom-right quarter", QRectF(0, 25, 1920, 1080), QRectF(960, 565, 960, 540),
         QRectF(300, 20, 800.0 / 3, 150)},
        {"partly outside stays unclipped", QRectF(0, 0, 1920, 1080), QRectF(1800, -60, 240, 120),
         QRectF(100.0 / 3 + 500, 320 - 50.0 / 3, 200.0 / 3, 100.0 / 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF screen = LYRegionDiagramScreen(bounds, c.screen);
        EXPECT_TRUE(close(screen, diagram));
        EXPECT_NEAR(screen.width() / screen.height(), 16.0 / 9, 0.001);
        EXPECT_TRUE(bounds.contains(screen));
        EXPECT_TRUE(close(LYRegionDiagramTarget(c.target, c.screen, screen), c.expected));
    }
    // A display without width has no aspect to fit, so the result is a null rectangle instead of a
    // division by zero.
    EXPECT_TRUE(LYRegionDiagramScreen(bounds, QRectF(0, 0, 0, 1080)).isNull());
    EXPECT_TRUE(LYRegionDiagramScreen(QRectF(0, 0, 30, 340), QRectF(0, 0, 1920, 1080)).isNull())
        << "no room inside the 16-point inset";
    // A valid diagram does not help when the display itself is empty; the target is null as well.
    EXPECT_TRUE(LYRegionDiagramTarget(QRectF(0, 0, 10, 10), QRectF(), diagram).isNull());
}

TEST_F(RegionMapViewTest, ScreenReadersHearAnImageWithTheTargetsOffsetsSizeAndShare) {
    LYRegionMapView map;
    map.setScreen(QRectF(0, 0, 1920, 1080));
    map.setTarget(QRectF(0, 0, 1920, 1080));
    // Qt keeps the interface in its own cache, so the test must not delete it.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&map);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Graphic);
    EXPECT_EQ(node->text(QAccessible::Name), "窗口在显示器中的位置和大小预览");
    EXPECT_EQ(node->text(QAccessible::Value),
              "距左侧 0，距顶部 0，宽 1920，高 1080，占显示器宽度 100%、高度 100%");

    // Offsets count from the display's corner: −1820 + 1920 = 100 and 75 − 25 = 50. Sizes round to
    // whole points, 756.6 to 757, and the shares to whole percents: 1210.4 / 1920 is 63%, 756.6 /
    // 1055 is 72%.
    map.setScreen(QRectF(-1920, 25, 1920, 1055));
    map.setTarget(QRectF(-1820, 75, 1210.4, 756.6));
    EXPECT_EQ(map.accessibilityValue(), "距左侧 100，距顶部 50，宽 1210，高 757，占显示器宽度 63%、高度 72%");
    // With a width of zero and a negative height the shares read 0%, although the target still has
    // a size.
    map.setScreen(QRectF(0, 0, 0, -5));
    EXPECT_TRUE(map.accessibilityValue().endsWith("占显示器宽度 0%、高度 0%"));
}

// The accent of the target never shows outside the display's outline, and a
// display without area draws nothing at all.
TEST_F(RegionMapViewTest, DrawsOnlyInsideTheDisplayAndNothingForADisplayWithoutArea) {
    const QColor background(hostBackground);
    for (const bool detailed : {false, true}) {
        SCOPED_TRACE(detailed ? "detailed" : "small");
        auto window = host(QSize(600, 340));
        // The window is the parent and deletes the map.
        auto *map = new LYRegionMapView(window.get());
        map->setGeometry(0, 0, 600, 340);
        map->setDetailed(detailed);
        map->setScreen(QRectF(0, 0, 1920, 1080));
        // Sticks out far to the right and above the display.
        map->setTarget(QRectF(1500, -400, 1000, 700));
        QImage image = snapshot(*window);
        // The face colour is blended over the window's background, since a snapshot holds the
        // blended result.
        const QColor face = over(QYColor(QYColorRole::ControlBackground).resolve(lightPalette()), background);
        // In widget pixels the display covers about 33 to 567 across and 20 to 320 down. The
        // target starts at 33 + 1500 × 5/18 = 450 and ends 103 down, so 590, 100 and 500, 8 would
        // show its accent if it were not clipped.
        EXPECT_FALSE(near(pixel(image, 100, 200), background)) << "the display's face";
        EXPECT_TRUE(near(pixel(image, 590, 100), background)) << "right of the display";
        EXPECT_TRUE(near(pixel(image, 500, 8), background)) << "above the display";
        EXPECT_FALSE(near(pixel(image, 500, 40), face)) << "the target inside the display";

        // The target stays set, so the accent has to vanish because of the display alone.
        map->setScreen(QRectF(0, 0, 1920, 0));
        image = snapshot(*window);
        for (const QPoint p : {QPoint(100, 200), QPoint(300, 170), QPoint(500, 40)})
            EXPECT_TRUE(near(pixel(image, p.x(), p.y()), background));
    }
}

} // namespace
