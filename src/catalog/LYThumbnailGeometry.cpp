/*
 * Works out box and capture sizes for window pictures, and a text key that identifies a picture.
 * Both sides of a size are scaled by one common factor to keep its proportions, then rounded to
 * whole numbers of at least 1.
 */
#include "catalog/LYThumbnailGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DefaultBoxWidth = 320, DefaultBoxHeight = 200;
constexpr double MaximumBoxWidth = 2048, MaximumBoxHeight = 1536;
constexpr double MinimumBoxSide = 32;
constexpr double MaximumCaptureWidth = 4096, MaximumCaptureHeight = 3072;

bool positiveFinite(double value) {
    return std::isfinite(value) && value > 0;
}

bool frameUsable(const QRectF &frame) {
    return std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) &&
           std::isfinite(frame.height()) && frame.width() > 1 && frame.height() > 1;
}

// The platform's size text: "{640, 360}", shortest exact form of each number.
QString sizeText(const QSizeF &size) {
    return QStringLiteral("{%1, %2}")
        .arg(QString::number(size.width(), 'g', 17), QString::number(size.height(), 'g', 17));
}

} // namespace

QSizeF LYThumbnailSizeForFrame(double width, double height, const QRectF &frame) {
    double boxWidth = positiveFinite(width) ? width : DefaultBoxWidth;
    double boxHeight = positiveFinite(height) ? height : DefaultBoxHeight;
    const double k = std::min({1.0, MaximumBoxWidth / boxWidth, MaximumBoxHeight / boxHeight});
    // The minimum comes after the shrink, so a 4096 × 40 box becomes 2048 × 32, not 2048 × 20.
    boxWidth = std::max(MinimumBoxSide, std::round(boxWidth * k));
    boxHeight = std::max(MinimumBoxSide, std::round(boxHeight * k));
    if (!frameUsable(frame))
        return QSizeF(boxWidth, boxHeight);
    // The tighter side decides: a 1920 × 1080 frame in a 320 × 200 box gives 1/6, so 320 × 180. A
    // frame smaller than the box is enlarged.
    const double s = std::min(boxWidth / frame.width(), boxHeight / frame.height());
    return QSizeF(std::max(1.0, std::min(boxWidth, std::round(frame.width() * s))),
                  std::max(1.0, std::min(boxHeight, std::round(frame.height() * s))));
}

QSize LYNativeCapturePixels(double width, double height, double scale) {
    scale = std::isfinite(scale) ? std::clamp(scale, 1.0, 3.0) : 2.0;
    const double pixelWidth = std::max(1.0, width * scale);
    const double pixelHeight = std::max(1.0, height * scale);
    // 3000 × 1000 at scale 2 is 6000 × 2000; the width limit gives about 0.683, so 4096 × 1365.
    const double k = std::min({1.0, MaximumCaptureWidth / pixelWidth, MaximumCaptureHeight / pixelHeight});
    return QSize(int(std::round(std::max(1.0, pixelWidth * k))),
                 int(std::round(std::max(1.0, pixelHeight * k))));
}

QString LYThumbnailKey(const LYWindowItem &item, const QSizeF &thumbnailSize) {
    // A single arg call fills the places in one pass, so a title containing %1 stays as it is. The
    // frame's position is left out: moving a window keeps its key, resizing or retitling it does
    // not.
    return QStringLiteral("%1:%2:%3:%4:%5:%6")
        .arg(QString::number(item.pid), QString::number(item.windowID),
             QString::number(item.launchTime, 'f', 6), item.title, sizeText(item.frame.size()),
             sizeText(thumbnailSize));
}
