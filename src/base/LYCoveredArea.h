#pragma once

#include <QList>
#include <QRectF>

// How much of `frame` the `areas` cover, an overlap counted once per area:
// what a window placed clear of others tries to keep smallest.
double LYCoveredArea(const QRectF &frame, const QList<QRectF> &areas);
