/*
 * Computes card geometry from its arguments alone and keeps no state. Both thumbnail functions
 * scale the source, centre it in the given area and snap last, so rounding happens once, on the
 * final rect. The placeholder's icon and text and the card outline are left unsnapped.
 */
#include "preview/PreviewCardPlacement.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

namespace {

QRectF centred(const QSizeF &size, const QRectF &in) {
    return {in.center().x() - size.width() / 2, in.center().y() - size.height() / 2, size.width(),
            size.height()};
}

// One factor, taken from the largest frame, serves every card, which is what preserves relative
// sizes. With largest 1000x800 and room 200x100 it is min(0.2, 0.125) = 0.125, so a 500x400 frame
// becomes 62.5x50.
QSizeF keptSize(const LYKeepSizeFrames &frames, const QSizeF &room) {
    const double k = std::min(room.width() / frames.largest.width(), room.height() / frames.largest.height());
    return frames.frame * k;
}

// Each corner reaches this many radii along both edges.
constexpr double cornerReach = 1.52866483;

} // namespace

QRectF LYSnapToPixels(const QRectF &rect, double scale) {
    const double left = std::round(rect.left() * scale);
    const double top = std::round(rect.top() * scale);
    // The far edge is rounded by itself, not the width: at scale 2, left 0.2 and width 1.1 cover
    // pixels 0 to 3, while rounding the width would give only 2.
    const double right = std::round((rect.left() + rect.width()) * scale);
    const double bottom = std::round((rect.top() + rect.height()) * scale);
    return {left / scale, top / scale, std::max(right - left, 1.0) / scale,
            std::max(bottom - top, 1.0) / scale};
}

LYThumbnailPlacement LYPickerThumbnailPlacement(const QSizeF &source, const QRectF &content, double scale,
                                                const std::optional<LYKeepSizeFrames> &keepSize) {
    QSizeF drawn;
    if (keepSize) {
        const QSizeF target = keptSize(*keepSize, content.size());
        // Shrinks the kept size when the image has too few pixels for it: a 100x50 target at scale
        // 2 needs 200x100 pixels, so a 100x100 source gives r = 0.5 and draws 50x25.
        const double r = std::min({1.0, source.width() / std::max(target.width() * scale, 1.0),
                                   source.height() / std::max(target.height() * scale, 1.0)});
        drawn = target * r;
    } else {
        // The 1 / scale term stops enlargement: at scale 2 a 100x60 source in 200x120 draws at
        // 50x30 points, exactly its own pixels.
        const double f = std::min({content.width() / std::max(source.width(), 1.0),
                                   content.height() / std::max(source.height(), 1.0), 1 / scale});
        drawn = source * f;
    }
    LYThumbnailPlacement placement;
    placement.rect = LYSnapToPixels(centred(drawn, content), scale);
    const QSizeF pixels = placement.rect.size() * scale;
    // Compared with a tolerance because dividing by scale and multiplying back may not return
    // exact whole numbers.
    placement.exactPixels = std::abs(pixels.width() - source.width()) < 0.01 &&
                            std::abs(pixels.height() - source.height()) < 0.01;
    return placement;
}

QRectF LYDockThumbnailRect(const QSizeF &source, const QRectF &box, double scale,
                           const std::optional<LYKeepSizeFrames> &keepSize) {
    const QSizeF drawn =
        keepSize ? keptSize(*keepSize, box.size())
                 : source * std::min(box.width() / source.width(), box.height() / source.height());
    return LYSnapToPixels(centred(drawn, box), scale);
}

LYPlaceholderPlacement LYPickerPlaceholderPlacement(const QRectF &content, bool hasName) {
    const double side = std::min(40.0, std::max(content.height() - 24, 16.0));
    const bool withText = content.height() >= 58 && hasName;
    // Moving the icon up by 8 makes room for the text. At the smallest height with text, 58, the
    // icon spans 4 to 38 and the text 41 to 56, still inside the content.
    const double centreY = content.y() + content.height() / 2 - (withText ? 8 : 0);
    LYPlaceholderPlacement placement;
    placement.icon = {content.center().x() - side / 2, centreY - side / 2, side, side};
    if (withText)
        placement.text = QRectF(content.x(), centreY + side / 2 + 3, content.width(), 15);
    return placement;
}

QPainterPath LYContinuousPreviewPath(const QRectF &rect) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Two corners on one side need 2 * cornerReach radii, so a 100x40 rect gets about 13.1 instead
    // of 16.
    const double r = std::min(16.0, std::min(w, h) / (2 * cornerReach));
    // Top right, bottom right, bottom left, top left; each turns a corner-local
    // point (a along the edge before the corner, b along the edge after it).
    const QPointF corners[] = {{x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    // Each case is the previous one turned by 90 degrees, so one curve table serves all corners: a
    // = -1, b = 0 at the bottom right lies one radius above the corner.
    const auto place = [r](int j, const QPointF &corner, double a, double b) {
        switch (j) {
        case 0:
            return QPointF(corner.x() + a * r, corner.y() + b * r);
        case 1:
            return QPointF(corner.x() - b * r, corner.y() + a * r);
        case 2:
            return QPointF(corner.x() - a * r, corner.y() - b * r);
        default:
            return QPointF(corner.x() + b * r, corner.y() - a * r);
        }
    };
    // End point, then the two control points, of the three curves of a corner.
    static constexpr double curves[3][6] = {
        {-0.66993427, 0.065496, -1.08849323, 0, -0.86840689, 0},
        {-0.065496, 0.66993427, -0.37282392, 0.16905899, -0.16905899, 0.37282392},
        {0, cornerReach, 0, 0.86840689, 0, 1.08849323},
    };
    QPainterPath path;
    for (int j = 0; j < 4; ++j) {
        const QPointF start = place(j, corners[j], -cornerReach, 0);
        if (j == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        // The table stores the end point first but cubicTo wants it last, hence the index order.
        // The third curve ends cornerReach radii past the corner, where the next straight edge
        // begins.
        for (const auto &c : curves)
            path.cubicTo(place(j, corners[j], c[2], c[3]), place(j, corners[j], c[4], c[5]),
                         place(j, corners[j], c[0], c[1]));
    }
    path.closeSubpath();
    return path;
}
