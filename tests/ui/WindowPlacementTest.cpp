/*
 * Checks how a wanted window frame is fitted into an available area: moved inside, shrunk no
 * further than a minimum size, and shifted away from rectangles to keep clear. Each check compares
 * the returned frame with exact numbers, or with bounds where several positions would do.
 */
#include "ui/QYWindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 1366 x 768 screen with a taskbar of 26 at the bottom; a window whose
// frame is at least 1088 x 700.
const QRect kAvailable(0, 0, 1366, 742);
const QSize kMinimum(1088, 700);

struct Placement {
    const char *what;
    QRect wanted;
    QList<QRectF> keepClear;
    QRect placed;
};

TEST(WindowPlacementTest, AWindowOpensInsideTheAvailableAreaAndClearOfTheDockWhereThereIsRoom) {
    // A Dock at the bottom of a display of 1016 x 635 at the origin.
    const QList<QRectF> dock{QRectF(0, 567, 1016, 68)};
    const QRect large(0, 0, 1920, 1174);
    const Placement cases[] = {
        {"one that fits stays", QRect(100, 30, 1100, 700), {}, QRect(100, 30, 1100, 700)},
        {"a title bar above the screen comes down", QRect(83, -49, 1200, 700), {}, QRect(83, 0, 1200, 700)},
        {"taller than the area: as tall as the area", QRect(83, -49, 1208, 852), {}, QRect(83, 0, 1208, 742)},
        {"wider than the area: as wide as the area", QRect(-200, 10, 1500, 700), {}, QRect(0, 10, 1366, 700)},
    };
    for (const Placement &placement : cases)
        EXPECT_EQ(QYPlaceWindowFrame(placement.wanted, kMinimum, kAvailable, placement.keepClear),
                  placement.placed)
            << placement.what;
    EXPECT_EQ(QYPlaceWindowFrame(QRect(40, 30, 1100, 720), kMinimum, QRect(0, 0, 1024, 600), {}),
              QRect(0, 0, 1088, 700))
        << "larger than the area even at its least: its top left in the area's";
    // This frame spans y 182 to 992 and so crosses the Dock's band at 567 to 635. Going below the
    // band is impossible, as 635 + 700 exceeds 1174, so only a move to the right helps. At the
    // least width the left edge can reach 1920 - 1088 = 832, against 772 at the full 1148.
    const QRect centred(386, 182, 1148, 810);
    const QRect placed = QYPlaceWindowFrame(centred, kMinimum, large, dock);
    EXPECT_TRUE(large.contains(placed));
    EXPECT_GE(placed.left(), 736) << "clear of the Dock's icons in the middle of their display";
    EXPECT_EQ(placed.size(), kMinimum) << "at its least size, which covers less of the Dock's band";
    // The frame ends at x 1534, short of 2000, so neither its place nor its size may change.
    EXPECT_EQ(QYPlaceWindowFrame(centred, kMinimum, large, {QRectF(2000, 0, 10, 10)}), centred)
        << "nothing to keep clear of where it is";
}

} // namespace
