/*
 * Checks the geometry of preview cards: pixel snapping, picture and placeholder placement, and the
 * card outline. Each test runs a table of rectangles and sizes in points through the placement
 * functions, with scale as the number of pixels per point, and compares the returned geometry
 * directly, so no view or owner is needed. The picker's expected picture sizes depend on the
 * corner rounding that the first test pins down. Row names are attached to the expectations, so a
 * failure tells which row broke.
 */
#include "preview/PreviewCardPlacement.h"

#include <gtest/gtest.h>

namespace {

// The tolerance absorbs floating-point error from scaling and dividing back, and is far smaller
// than a pixel.
void expectRect(const QRectF &actual, const QRectF &expected, const char *name) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << name;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << name;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << name;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << name;
}

TEST(PreviewCardPlacement, SnappingToThePixelGrid) {
    // Both corners are scaled, rounded and scaled back, and the size is what lies between them. In
    // the second row y runs from -0.5 to 0.5, which become -1 and 1, so the height grows from 1 to
    // 2. In the fourth both corners round to 10, and the empty result is widened to one pixel.
    const struct {
        const char *name;
        QRectF rect;
        double scale;
        QRectF snapped;
    } cases[] = {
        {"already whole", {10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {"halves away from zero", {0.5, -0.5, 1, 1}, 1, {1, -1, 1, 2}},
        {"far corner rounded on its own", {10.25, 0, 10, 10}, 2, {10.5, 0, 10, 10}},
        {"narrower than a pixel keeps one", {10.2, 10.2, 0.1, 0.1}, 1, {10, 10, 1, 1}},
        {"one pixel at scale 2", {3.1, 3.1, 0.1, 0.1}, 2, {3, 3, 0.5, 0.5}},
    };
    for (const auto &c : cases)
        expectRect(LYSnapToPixels(c.rect, c.scale), c.snapped, c.name);
}

TEST(PreviewCardPlacement, PickerThumbnailsNeverGrowBeyondTheirPixels) {
    const QRectF single(14, 54, 352, 215.5); // the content of one card in a 420-pt panel
    const QRectF content(20, 40, 340, 212);
    // An image of 681 x 424 needs 340.5 points at scale 2, so it is fitted to 340 x 211.69; its
    // top and bottom, 40.16 and 251.84, snap to 40 and 252, giving 212. At 680 x 425 the fitted
    // width is 339.2, and its edges snap inwards to 339.
    const struct {
        const char *name;
        QSizeF source;
        QRectF area;
        double scale;
        QSizeF drawn;
        bool exact;
    } cases[] = {
        {"one image pixel per screen pixel", {300, 200}, single, 2, {150, 100}, true},
        {"exactly the target's pixels", {680, 424}, content, 2, {340, 212}, true},
        {"one pixel wider is resampled", {681, 424}, content, 2, {340, 212}, false},
        {"one pixel taller is resampled", {680, 425}, content, 2, {339, 212}, false},
        {"small pictures stay small at scale 1", {100, 60}, content, 1, {100, 60}, true},
    };
    for (const auto &c : cases) {
        const LYThumbnailPlacement placement =
            LYPickerThumbnailPlacement(c.source, c.area, c.scale, std::nullopt);
        EXPECT_NEAR(placement.rect.width(), c.drawn.width(), 1e-6) << c.name;
        EXPECT_NEAR(placement.rect.height(), c.drawn.height(), 1e-6) << c.name;
        // Snapping may move the centre by up to half a pixel, which is 0.5 / scale points.
        EXPECT_NEAR(placement.rect.center().x(), c.area.center().x(), 0.5 / c.scale) << c.name;
        EXPECT_NEAR(placement.rect.center().y(), c.area.center().y(), 0.5 / c.scale) << c.name;
        EXPECT_EQ(placement.exactPixels, c.exact) << c.name;
    }
}

TEST(PreviewCardPlacement, KeepSizeShowsWindowsAtTheirRelativeSizes) {
    const QRectF content(0, 0, 352, 220);
    const QSizeF largest(1600, 1000);
    // One factor serves all windows: 352 / 1600 = 0.22, so a frame 800 wide is drawn 176 wide. The
    // square 2000 x 2000 sources show that the shape comes from the frame and not from the
    // picture.
    const struct {
        const char *name;
        QSizeF frame, source;
        QSizeF picker, dock;
    } cases[] = {
        {"the widest window fills", {1600, 1000}, {2000, 2000}, {352, 220}, {352, 220}},
        {"half as wide, half as wide", {800, 1000}, {2000, 2000}, {176, 220}, {176, 220}},
        // The picker never enlarges a picture beyond its pixels; the Dock does.
        {"a small picture stays small in the picker", {800, 1000}, {88, 110}, {88, 110}, {176, 220}},
    };
    for (const auto &c : cases) {
        const LYKeepSizeFrames frames{largest, c.frame};
        EXPECT_EQ(LYPickerThumbnailPlacement(c.source, content, 1, frames).rect.size(), c.picker) << c.name;
        EXPECT_EQ(LYDockThumbnailRect(c.source, content, 1, frames).size(), c.dock) << c.name;
    }
    // Without keepSize a Dock picture is fitted, enlarging if need be.
    EXPECT_EQ(LYDockThumbnailRect({100, 50}, {10, 36, 300, 120}, 2, std::nullopt), QRectF(40, 36, 240, 120));
}

TEST(PreviewCardPlacement, PlaceholderTextOnlyWhenTallEnoughAndNamed) {
    // At 58 pt the centre is 29 - 8 = 21 and the icon ends at 38, so the text takes 41 to 56 and
    // still fits.
    const struct {
        const char *name;
        double height;
        bool named;
        double side, centreY;
        bool text;
    } cases[] = {
        {"57 pt: the icon alone, centred", 57, true, 33, 28.5, false},
        {"58 pt: the name below, the icon up 8", 58, true, 34, 21, true},
        {"no name: no text at any height", 200, false, 40, 100, false},
        {"tiny content keeps a 16-pt icon", 20, true, 16, 10, false},
    };
    for (const auto &c : cases) {
        const QRectF content(10, 0, 100, c.height);
        const LYPlaceholderPlacement placement = LYPickerPlaceholderPlacement(content, c.named);
        EXPECT_EQ(placement.icon.size(), QSizeF(c.side, c.side)) << c.name;
        EXPECT_DOUBLE_EQ(placement.icon.center().x(), 60) << c.name;
        EXPECT_DOUBLE_EQ(placement.icon.center().y(), c.centreY) << c.name;
        // Fatal on a mismatch, because the dereference below needs a value.
        ASSERT_EQ(placement.text.has_value(), c.text) << c.name;
        if (c.text) {
            EXPECT_EQ(*placement.text, QRectF(10, c.centreY + c.side / 2 + 3, 100, 15)) << c.name;
        }
    }
}

TEST(PreviewCardPlacement, ContinuousOutlineCornersFitTheShorterSide) {
    // A corner takes 1.52866483 times its radius along an edge, so two take 3.05732966 times. A
    // 38-pt side therefore cannot hold radius 16, and the radius shrinks until the two corners
    // exactly fill that side.
    const struct {
        const char *name;
        QRectF rect;
        double radius;
    } cases[] = {
        {"a usual Dock card", {1, 1, 250, 168}, 16},
        {"a short side of 38 pt", {0, 0, 200, 38}, 38 / 3.05732966},
        {"a narrow card", {5, 5, 40, 300}, 40 / 3.05732966},
    };
    for (const auto &c : cases) {
        const QPainterPath path = LYContinuousPreviewPath(c.rect);
        // Starts on the top edge where the top right corner begins to turn.
        const QPainterPath::Element first = path.elementAt(0);
        EXPECT_NEAR(first.x, c.rect.right() - 1.52866483 * c.radius, 1e-6) << c.name;
        EXPECT_NEAR(first.y, c.rect.top(), 1e-9) << c.name;
        // Touches every edge and stays inside the rect.
        const QRectF bounds = path.boundingRect();
        expectRect(bounds, c.rect, c.name);
        EXPECT_TRUE(path.contains(c.rect.center())) << c.name;
        // A square corner would contain this point, so this proves the corner is cut.
        EXPECT_FALSE(path.contains(c.rect.topLeft() + QPointF(0.5, 0.5))) << c.name;
    }
}

} // namespace
