/*
 * Finds the usable screen area and picks a window frame inside it. The choice is a search over two
 * sizes and nine positions each, scored by how much of the areas to keep clear a frame covers.
 */
#include "ui/QYWindowPlacement.h"

#include "base/LYCoveredArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {

// The start of a span of `length` within [low, low + room), as near `wanted`
// as it can be; the low end when the span is longer than the room.
int within(int wanted, int low, int length, int room) {
    // With low 0 and room 1000, a length of 400 wanted at 800 starts at 600. A length of 1200
    // gives -200, which max lifts back to 0.
    return std::max(low, std::min(wanted, low + room - length));
}

} // namespace

std::optional<QRect> QYAvailableScreenArea() {
    static const QStringList screenless{QStringLiteral("offscreen"), QStringLiteral("minimal")};
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screenless.contains(QGuiApplication::platformName()))
        return std::nullopt;
    return screen->availableGeometry();
}

QRect QYPlaceWindowFrame(const QRect &wanted, const QSize &minimum, const QRect &available,
                         const QList<QRectF> &keepClear) {
    // The minimum is applied last, so it wins over the screen: a frame may end up larger than the
    // available area.
    const QSize largest = wanted.size().boundedTo(available.size()).expandedTo(minimum);
    QRect best;
    // Negative means nothing has been chosen yet, so the first candidate is taken whatever it
    // covers.
    double least = -1;
    for (const QSize &size : {largest, minimum.boundedTo(largest)}) {
        // The wanted place, then the near and far edges; clamping pulls right() back until the
        // frame ends flush with the area.
        const int xs[] = {within(wanted.x(), available.x(), size.width(), available.width()),
                          within(available.x(), available.x(), size.width(), available.width()),
                          within(available.right(), available.x(), size.width(), available.width())};
        const int ys[] = {within(wanted.y(), available.y(), size.height(), available.height()),
                          within(available.y(), available.y(), size.height(), available.height()),
                          within(available.bottom(), available.y(), size.height(), available.height())};
        for (int y : ys)
            for (int x : xs) {
                const QRect candidate(QPoint(x, y), size);
                // Strictly less, so a tie keeps the earlier candidate; the loop order therefore
                // sets the preference.
                if (const double area = LYCoveredArea(candidate, keepClear); least < 0 || area < least) {
                    best = candidate;
                    least = area;
                }
            }
    }
    return best;
}
