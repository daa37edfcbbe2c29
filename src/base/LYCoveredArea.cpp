/*
 * Sums the intersections of frame with the areas; one that misses it adds 0.
 */
#include "base/LYCoveredArea.h"

double LYCoveredArea(const QRectF &frame, const QList<QRectF> &areas) {
    double total = 0;
    for (const QRectF &area : areas) {
        const QRectF common = frame & area;
        total += common.width() * common.height();
    }
    return total;
}
