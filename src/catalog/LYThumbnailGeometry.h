#pragma once

#include "catalog/LYWindowItem.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// The sizes of window pictures and the key they are cached under. Pure
// functions; any thread.

// The thumbnail size every entry point uses for a requested box and a window
// frame. The box falls back to 320 × 200 (each side on its own) when a side
// is not a positive finite number, is fitted into 2048 × 1536 keeping its
// proportions and is at least 32 × 32. A usable frame (all finite, wider and
// taller than 1) then decides the proportions: the window fitted into the
// box, at least 1 × 1; otherwise the box itself. Whole numbers.
QSizeF LYThumbnailSizeForFrame(double width, double height, const QRectF &frame);

// The pixels to capture a window of width × height points at: the scale
// clamped to [1, 3] (2 when not finite), the result at most 4096 × 3072
// keeping proportions, each side at least 1.
QSize LYNativeCapturePixels(double width, double height, double scale);

// ThumbnailCacheKey, "%d:%u:%.6f:%@:%@:%@": process, window number, launch
// time, title, the frame's size and the thumbnail size, sizes written
// "{width, height}". The position and the record's key play no part, so a
// moved window or a presentation copy finds its picture.
QString LYThumbnailKey(const LYWindowItem &item, const QSizeF &thumbnailSize);
