#include "catalog/LYLanczosShrink.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1;
    if (x >= 3)
        return 0;
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// The kernel's weights for result sample i, indexed by source sample (edges
// repeat), summing to 1.
std::vector<double> exactTaps(int source, int target, int i) {
    const double scale = double(source) / target, stretch = std::max(1.0, scale);
    const double center = (i + 0.5) * scale - 0.5;
    std::vector<double> weights(size_t(source), 0.0);
    double sum = 0;
    for (int j = int(std::ceil(center - 3 * stretch)); j <= int(std::floor(center + 3 * stretch)); ++j) {
        const double weight = lanczos3((j - center) / stretch);
        weights[size_t(std::clamp(j, 0, source - 1))] += weight;
        sum += weight;
    }
    for (double &weight : weights)
        weight /= sum;
    return weights;
}

// Lanczos-3 in doubles, straight from its definition: every result pixel a
// weighted sum over the whole source, rounded once, colours clamped to alpha.
QImage exactShrink(const QImage &source, const QSize &target) {
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < target.height(); ++y) {
        const std::vector<double> down = exactTaps(source.height(), target.height(), y);
        for (int x = 0; x < target.width(); ++x) {
            const std::vector<double> across = exactTaps(source.width(), target.width(), x);
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < source.height(); ++sy)
                for (int sx = 0; sx < source.width() && down[size_t(sy)] != 0; ++sx) {
                    const double w = down[size_t(sy)] * across[size_t(sx)];
                    const QRgb pixel = source.pixel(sx, sy);
                    a += w * qAlpha(pixel), r += w * qRed(pixel), g += w * qGreen(pixel),
                        b += w * qBlue(pixel);
                }
            const int alpha = std::clamp(int(std::lround(a)), 0, 255);
            const auto colour = [alpha](double v) { return std::clamp(int(std::lround(v)), 0, alpha); };
            result.setPixel(x, y, qRgba(colour(r), colour(g), colour(b), alpha));
        }
    }
    return result;
}

// Hard edges against transparency, a translucent band and noise: where
// rounding and the kernel's overshoot show.
QImage testPicture(const QSize &size) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = x < size.width() / 3 ? 0 : (y % 7 == 3 ? 90 : 255);
            const auto channel = [&] { return int(random() % 256) * alpha / 255; };
            picture.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
        }
    QPainter(&picture).fillRect(QRect(size.width() / 2, 0, std::max(1, size.width() / 9), size.height()),
                                Qt::white);
    return picture;
}

int largestDifference(const QImage &a, const QImage &b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i])));
    return largest;
}

// Both instruction paths against the definition: at most one level apart in
// any channel. The sizes take the vector code's whole groups and the ragged
// ends after them, a shrink by about 8, one by a single pixel, and pictures
// too small for a group at all.
TEST(LanczosShrinkTest, BothPathsStayWithinOneLevelOfTheExactFilter) {
    struct Case {
        QSize source, target;
    };
    const Case cases[] = {
        {QSize(301, 203), QSize(37, 23)}, {QSize(97, 61), QSize(96, 60)}, {QSize(64, 48), QSize(8, 6)},
        {QSize(7, 5), QSize(3, 2)},       {QSize(200, 3), QSize(10, 1)},  {QSize(40, 40), QSize(40, 13)},
    };
    const LYVectorUnit units[] = {LYVectorUnit::Scalar, LYBestVectorUnit()};
    for (const Case &c : cases) {
        const QImage source = testPicture(c.source);
        const QImage exact = exactShrink(source, c.target);
        for (const LYVectorUnit unit : units) {
            SCOPED_TRACE(testing::Message()
                         << c.source.width() << "×" << c.source.height() << " to " << c.target.width() << "×"
                         << c.target.height() << ", unit " << int(unit));
            const QImage shrunk = LYLanczosShrink(source, c.target, unit);
            ASSERT_EQ(shrunk.size(), c.target);
            EXPECT_LE(largestDifference(shrunk, exact), 1);
        }
    }
}

} // namespace
