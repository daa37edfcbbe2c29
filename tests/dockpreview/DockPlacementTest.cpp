/*
 * Checks the geometry of the Dock preview with plain numbers and no desktop. The gap computed from
 * the Dock edge and the name's width feeds the panel's frame, which is then kept inside the
 * visible frame; the body sizes and the bridge between icon and panel are checked on their own.
 * Edge 0 is a bottom Dock, 1 a left one and 2 a right one, and y grows downwards in the panel and
 * bridge cases.
 */
#include "dockpreview/DPBridge.h"
#include "dockpreview/DPPlacement.h"

#include <gtest/gtest.h>

namespace {

// A visible frame (top-left) of the main display below a 25-pt menu bar and above a 68-pt Dock.
const QRectF Visible(0, 25, 1920, 987);
const QSizeF Body(500, 230);

TEST(DockPlacement, ThePanelStandsBesideTheIconOnEachDockEdgeClearOfTheNameBubble) {
    // At the bottom, x is 800 + 32 - 250 = 582 and y is 1000 - 50 - 230 = 720. At the sides, a
    // name of 120 gives a gap of 146, while one of 10 would give 36 and is raised to the minimum
    // of 50. The last two cases would start at x = -218 and y = -53 without the 12 pt margin.
    const struct {
        const char *name;
        qint64 edge;
        QRectF icon;
        double nameWidth;
        QRectF frame;
    } cases[] = {
        // Bottom: centred, its lower edge 50 pt above the icon, whatever the name.
        {"bottom", 0, {800, 1000, 64, 64}, 300, {582, 720, 500, 230}},
        // Left: the name's width plus 26 to the right of the icon, centred on it.
        {"left, long name", 1, {4, 500, 64, 64}, 120, {4 + 64 + 146, 417, 500, 230}},
        {"left, short name", 1, {4, 500, 64, 64}, 10, {4 + 64 + 50, 417, 500, 230}},
        {"right, long name", 2, {1852, 500, 64, 64}, 120, {1852 - 146 - 500, 417, 500, 230}},
        {"right, short name", 2, {1852, 500, 64, 64}, 0, {1852 - 50 - 500, 417, 500, 230}},
        // Kept 12 pt inside the visible frame.
        {"bottom, icon at the left end", 0, {0, 1000, 64, 64}, 0, {12, 720, 500, 230}},
        {"left, icon near the top", 1, {4, 30, 64, 64}, 0, {118, 37, 500, 230}},
    };
    for (const auto &c : cases) {
        const QRectF frame = DPPanelFrame(c.edge, c.icon, Body, Visible, DPPanelGap(c.edge, c.nameWidth));
        EXPECT_EQ(frame, c.frame) << c.name;
        EXPECT_TRUE(c.edge != 0 || frame.bottom() == c.icon.top() - 50) << c.name;
    }
}

TEST(DockPlacement, ThePanelStaysInsideAScreenWithNegativeCoordinatesAndTheNearEdgeWinsWhenTooLarge) {
    const QRectF left(-1512, 123, 1512, 889);
    // Centring on the icon would put the left edge at -1726, so the panel is pushed right to
    // -1500; the vertical gap of 50 is unaffected.
    const QRectF frame = DPPanelFrame(0, QRectF(-1500, 950, 48, 48), Body, left, 50);
    EXPECT_GE(frame.left(), left.left() + 12);
    EXPECT_LE(frame.right(), left.right() - 12);
    EXPECT_EQ(frame.bottom(), 900);

    // Only 1896 by 963 points are free inside the margins, so both sides cannot be kept. The top
    // left corner is held and the excess runs off the far sides.
    const QRectF huge = DPPanelFrame(0, QRectF(800, 1000, 64, 64), QSizeF(3000, 2000), Visible, 50);
    EXPECT_EQ(huge.topLeft(), QPointF(12, 37));
}

TEST(DockPlacement, MoreRowsThanFitScrollInABodyAsTallAsTheVisibleFrameAllows) {
    const LYScreen screen{QRectF(0, 0, 1512, 982), QRectF(0, 68, 1512, 889), {}, {}, 2};
    const DPBody few = DPWindowBody(3, 150, screen);
    EXPECT_EQ(few.columns, 3);
    // Three columns make a single row of 150 + 64, plus 22 around it: 236 in all.
    EXPECT_EQ(few.size.height(), (150 + 64) + 22);
    const DPBody many = DPWindowBody(40, 150, screen);
    // The body stops at 773 points while the document keeps its full height, and that difference
    // is what scrolls.
    EXPECT_EQ(many.size.height(), 889 - 116);
    EXPECT_GT(many.documentHeight, many.size.height());
    EXPECT_EQ(DPMediaBody(3, 150, screen).size, QSizeF(420, 230));
    // Without a screen the media body falls back to a narrower width with the same height.
    EXPECT_EQ(DPMediaBody(3, 150, std::nullopt).size, QSizeF(260, 230));
}

TEST(DockPlacement, TheBridgeJoinsTheIconToThePanel) {
    const QRectF icon(800, 1000, 64, 64);
    const QRectF panel(582, 760, 500, 230); // lower edge at 990
    // The bridge spans the gap only, at the icon's width or height and not the panel's. With a
    // left Dock the gap runs from x 68 to 168: y 532 is level with the icon and inside, while y
    // 420 is level with the panel but above the icon, and so outside.
    const struct {
        qint64 edge;
        QRectF icon, panel;
        QPointF point;
        bool inside;
    } cases[] = {
        {0, icon, panel, {832, 998}, true},
        {0, icon, panel, {10, 10}, false},
        {0, icon, panel, {832, 1030}, false}, // on the icon itself, below the bridge
        {1, {4, 500, 64, 64}, {168, 417, 500, 230}, {110, 532}, true},
        {1, {4, 500, 64, 64}, {168, 417, 500, 230}, {110, 420}, false},
        {2, {1852, 500, 64, 64}, {1302, 417, 500, 230}, {1820, 532}, true},
        {2, {1852, 500, 64, 64}, {1302, 417, 500, 230}, {1000, 532}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DPInBridge(c.edge, c.point, c.icon, c.panel), c.inside)
            << c.edge << " " << c.point.x() << "," << c.point.y();
}

} // namespace
