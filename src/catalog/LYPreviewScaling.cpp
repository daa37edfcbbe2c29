#include "catalog/LYPreviewScaling.h"

#include "catalog/LYLanczosShrink.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double MaximumWidth = 2048, MaximumHeight = 1536;

// The shrunk pixel size for a box, never above the source's; nothing when
// the box gives no finite scale.
std::optional<QSize> targetSize(const QImage &image, double width, double height) {
    const double f = std::min({1.0, width / image.width(), height / image.height()});
    if (!std::isfinite(f) || f <= 0)
        return std::nullopt;
    return QSize(int(std::max(1.0, std::round(f * image.width()))),
                 int(std::max(1.0, std::round(f * image.height()))));
}

// The source's colour space when it is an RGB one, else sRGB (an untagged
// source, or a grey one whose profile cannot describe colour pixels).
QColorSpace colorSpaceOf(const QImage &image) {
    const QColorSpace space = image.colorSpace();
    // Bytes 16 to 19 of an ICC profile name its colour model.
    if (space.isValid() && space.iccProfile().mid(16, 4) == "RGB ")
        return space;
    return QColorSpace(QColorSpace::SRgb);
}

QImage unchanged(const QImage &image) {
    QImage same = image;
    same.setDevicePixelRatio(1);
    return same;
}

} // namespace

QImage LYResampledPreviewImage(const QImage &image, double width, double height) {
    if (image.isNull())
        return {};
    const std::optional<QSize> target = targetSize(image, width, height);
    if (!target)
        return {};
    if (*target == image.size())
        return unchanged(image);
    QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {};
    scaled.setColorSpace(colorSpaceOf(image));
    scaled.setDevicePixelRatio(1);
    return scaled;
}

QImage LYSharpPreviewImage(const QImage &image, double width, double height) {
    if (!std::isfinite(width) || image.isNull() || !std::isfinite(height) || width <= 0 || height <= 0)
        return {};
    const double k = std::min({1.0, MaximumWidth / width, MaximumHeight / height});
    const double boxWidth = width * k, boxHeight = height * k;
    const std::optional<QSize> target = targetSize(image, boxWidth, boxHeight);
    if (!target)
        return {};
    if (*target == image.size())
        return unchanged(image);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage scaled = source.isNull() ? QImage() : LYLanczosShrink(source, *target);
    if (scaled.isNull())
        return LYResampledPreviewImage(image, boxWidth, boxHeight);
    scaled.setColorSpace(colorSpaceOf(image));
    return scaled;
}
