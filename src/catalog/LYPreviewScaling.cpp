#include "catalog/LYPreviewScaling.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double MaximumWidth = 2048, MaximumHeight = 1536;
constexpr int LanczosLobes = 3;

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

double lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1;
    if (x >= LanczosLobes)
        return 0;
    const double px = std::numbers::pi * x;
    return LanczosLobes * std::sin(px) * std::sin(px / LanczosLobes) / (px * px);
}

// One output sample: the source samples it reads (edges repeat their last
// sample) and their weights, which sum to 1.
struct Taps {
    std::vector<int> indices;
    std::vector<float> weights;
};

// The taps of every output sample when `source` samples shrink to `target`:
// the kernel is stretched by the shrink factor so that it filters as it
// resamples.
std::vector<Taps> lanczosTaps(int source, int target) {
    const double scale = double(source) / target;
    const double stretch = std::max(1.0, scale);
    const double support = LanczosLobes * stretch;
    std::vector<Taps> all(target);
    for (int i = 0; i < target; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        Taps &taps = all[i];
        double sum = 0;
        for (int j = int(std::ceil(center - support)); j <= int(std::floor(center + support)); ++j) {
            const double weight = lanczos((j - center) / stretch);
            taps.indices.push_back(std::clamp(j, 0, source - 1));
            taps.weights.push_back(float(weight));
            sum += weight;
        }
        for (float &weight : taps.weights)
            weight = float(weight / sum);
    }
    return all;
}

quint8 clampChannel(float value, float ceiling) {
    return quint8(std::clamp(std::round(value), 0.0f, ceiling));
}

// Premultiplied ARGB32 in, premultiplied ARGB32 out: rows first into a
// floating buffer of four channels per sample, then columns; a colour never
// exceeds its alpha (the kernel's negative lobes overshoot at hard edges).
QImage lanczosScale(const QImage &source, const QSize &target) {
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const int width = target.width();
    const std::vector<Taps> columns = lanczosTaps(source.width(), width);
    const std::vector<Taps> rows = lanczosTaps(source.height(), target.height());
    std::vector<float> across(size_t(source.height()) * width * 4);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        float *out = &across[size_t(y) * width * 4];
        for (const Taps &taps : columns) {
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < taps.indices.size(); ++k) {
                const QRgb pixel = line[taps.indices[k]];
                const float w = taps.weights[k];
                a += w * float(qAlpha(pixel));
                r += w * float(qRed(pixel));
                g += w * float(qGreen(pixel));
                b += w * float(qBlue(pixel));
            }
            *out++ = a;
            *out++ = r;
            *out++ = g;
            *out++ = b;
        }
    }
    std::vector<float> sums(size_t(width) * 4);
    for (int y = 0; y < target.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const Taps &taps = rows[y];
        for (size_t k = 0; k < taps.indices.size(); ++k) {
            const float *in = &across[size_t(taps.indices[k]) * width * 4];
            const float w = taps.weights[k];
            for (size_t c = 0; c < sums.size(); ++c)
                sums[c] += w * in[c];
        }
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float *pixel = &sums[size_t(x) * 4];
            const quint8 alpha = clampChannel(pixel[0], 255);
            line[x] = qRgba(clampChannel(pixel[1], alpha), clampChannel(pixel[2], alpha),
                            clampChannel(pixel[3], alpha), alpha);
        }
    }
    return result;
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
    QImage scaled = source.isNull() ? QImage() : lanczosScale(source, *target);
    if (scaled.isNull())
        return LYResampledPreviewImage(image, boxWidth, boxHeight);
    scaled.setColorSpace(colorSpaceOf(image));
    return scaled;
}
