#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <optional>

// The primary screen's available area (without taskbars and panels), on a
// platform that shows windows; nothing on the offscreen platform of the
// tests, whose nominal screen shows nothing and bounds nothing.
std::optional<QRect> QYAvailableScreenArea();

// Where a window opens: `wanted` is its frame, title bar and borders
// included. The frame is shrunk to the screen's available area, though not
// below `minimum`, and moved inside it (its top left first, so that the title
// bar stays in reach when even the minimum is too large). Among the places
// inside, at that size or at the minimum, the one that covers least of
// `keepClear` (the Dock) wins; when several cover as little, the larger size
// and then the wanted place go first.
QRect QYPlaceWindowFrame(const QRect &wanted, const QSize &minimum, const QRect &available,
                         const QList<QRectF> &keepClear);
