#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where the pictures inside a window card go. Pure arithmetic of the cards
// view's drawing, in its coordinates (origin top left, y down), given the
// backing scale of its screen (device pixels per point).

// The rect on the pixel grid nearest to rect: origin and far corner rounded to
// whole pixels (halves away from zero), at least one pixel on each axis.
QRectF LYSnapToPixels(const QRectF &rect, double scale);

// "keepSize": windows keep their relative sizes. largest is the largest frame
// width and height over all cards (each at least 1), frame the card's window.
struct LYKeepSizeFrames {
    QSizeF largest;
    QSizeF frame;
};

// A picker thumbnail of source pixels inside the preview's content rect:
// fitted, never shown larger than one image pixel per screen pixel, centred
// and snapped. exactPixels: the snapped rect covers exactly the image's
// pixels, so it is copied without interpolation.
struct LYThumbnailPlacement {
    QRectF rect;
    bool exactPixels = false;
};
LYThumbnailPlacement LYPickerThumbnailPlacement(const QSizeF &source, const QRectF &content, double scale,
                                                const std::optional<LYKeepSizeFrames> &keepSize);

// A Dock thumbnail of source points inside the thumbnail box: an aspect fit
// that also enlarges (or the kept relative size), centred and snapped.
QRectF LYDockThumbnailRect(const QSizeF &source, const QRectF &box, double scale,
                           const std::optional<LYKeepSizeFrames> &keepSize);

// A picker card without a picture: its icon, and below it the application
// name (or why the picture is missing) when the content is tall enough and
// there is a name to show.
struct LYPlaceholderPlacement {
    QRectF icon;
    std::optional<QRectF> text;
};
LYPlaceholderPlacement LYPickerPlaceholderPlacement(const QRectF &content, bool hasName);

// The outline of a Dock card: a rounded rect whose corners ease into the
// edges (a continuous curvature), corner radius at most 16 and small enough
// that two corners never overlap on the shorter side.
QPainterPath LYContinuousPreviewPath(const QRectF &rect);
