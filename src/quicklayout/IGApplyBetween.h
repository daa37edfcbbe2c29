#pragma once

#include <QRectF>
#include <functional>

// What the interactive geometry writer works through: the window's frame and
// its two writes, a clock and a pause. Production calls Accessibility; tests
// hand in a simulated window on a virtual clock.
struct IGCallbacks {
    std::function<QRectF()> read;
    // Accessibility errors: 0 and -25204 (a time-out) count as accepted.
    std::function<int(double x, double y)> setPosition;
    std::function<int(double width, double height)> setSize;
    std::function<double()> now;
    std::function<void(double seconds)> sleep;
    // The application converges on a size step by step and is given longer.
    bool slow = false;
};

// Moves and resizes a window from current to target. The order of the writes
// follows from where the window is and where it goes (source and destination
// are the usable areas of the two displays): a window that cannot grow where
// it stands is moved first; one that cannot move at its old size shrinks
// first; one that can do neither passes through a size that fits both. Then a
// bounded loop of reads (17 at most, 8 ms apart, 0.12 s or 0.45 s when slow)
// confirms the frame within 3 points, writing the position once more, the size
// once more, or pushing a slow application's size while it keeps converging.
// *last gets the last frame read (current when nothing had to be done).
// Blocks the calling serial queue; never on main.
bool IGApplyBetween(QRectF *last, const QRectF &current, const QRectF &target, const QRectF &source,
                    const QRectF &destination, const IGCallbacks &callbacks);
