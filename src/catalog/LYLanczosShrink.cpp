#include "catalog/LYLanczosShrink.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int LanczosLobes = 3;
// The intermediate samples (source lines summed, not yet across) carry this
// many fraction bits in 16 bits: the lobes' overshoot stays within ±512.
constexpr int FractionBits = 6;
// Weights are 16-bit; with at most 15 fraction bits a sum of products of
// intermediate samples never leaves 32 bits.
constexpr int MaximumPrecision = 15;
// Size pairs whose filters are kept: the cards of one switcher page.
constexpr size_t KeptFilters = 8;
constexpr int AlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

double lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1;
    if (x >= LanczosLobes)
        return 0;
    const double px = std::numbers::pi * x;
    return LanczosLobes * std::sin(px) * std::sin(px / LanczosLobes) / (px * px);
}

// The taps of every output sample along one axis when `source` samples
// shrink to `target`: output i reads counts[i] samples from starts[i] with
// fixed-point weights summing to 1 << precision. The kernel is stretched by
// the shrink factor so that it filters as it resamples; taps beyond an edge
// count for the edge sample. Each output's weights fill a row of `stride` (a
// multiple of 4), the rest zero, so that the vector code reads whole groups.
struct Filter {
    int precision = 0;
    int stride = 0;
    std::vector<int> starts, counts;
    std::vector<qint16> weights;

    const qint16 *weightsOf(int i) const { return &weights[size_t(i) * size_t(stride)]; }
};

// Weights that sum to 1 as exactly as doubles allow, and the largest.
double exactWeights(int source, int target, Filter &filter, std::vector<double> &exact) {
    const double scale = double(source) / target;
    const double stretch = std::max(1.0, scale);
    const double support = LanczosLobes * stretch;
    double largest = 0;
    for (int i = 0; i < target; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        const int first = int(std::ceil(center - support)), last = int(std::floor(center + support));
        const int start = std::clamp(first, 0, source - 1);
        filter.starts[i] = start;
        filter.counts[i] = std::clamp(last, 0, source - 1) - start + 1;
        double *weights = &exact[size_t(i) * size_t(filter.stride)];
        double sum = 0;
        for (int j = first; j <= last; ++j) {
            const double weight = lanczos((j - center) / stretch);
            weights[std::clamp(j, 0, source - 1) - start] += weight;
            sum += weight;
        }
        for (int k = 0; k < filter.counts[i]; ++k) {
            weights[k] /= sum;
            largest = std::max(largest, std::abs(weights[k]));
        }
    }
    return largest;
}

Filter makeFilter(int source, int target) {
    Filter filter;
    const double support = LanczosLobes * std::max(1.0, double(source) / target);
    const int widest = std::min(int(std::floor(2 * support)) + 1, source);
    filter.stride = (widest + 3) / 4 * 4;
    filter.starts.resize(size_t(target));
    filter.counts.resize(size_t(target));
    std::vector<double> exact(size_t(target) * size_t(filter.stride));
    const double largest = exactWeights(source, target, filter, exact);
    // Room for the rounding corrections below: no weight reaches 1 << 15.
    filter.precision = std::min(MaximumPrecision, int(std::floor(std::log2(16384 / largest))));
    const double one = std::ldexp(1.0, filter.precision);
    filter.weights.resize(exact.size());
    for (int i = 0; i < target; ++i) {
        const size_t row = size_t(i) * size_t(filter.stride);
        int total = 0, peak = 0;
        for (int k = 0; k < filter.counts[i]; ++k) {
            filter.weights[row + k] = qint16(std::lround(exact[row + k] * one));
            total += filter.weights[row + k];
            if (std::abs(exact[row + k]) > std::abs(exact[row + peak]))
                peak = k;
        }
        // Exactly one in fixed point, so that a plain area keeps its colour.
        filter.weights[row + peak] = qint16(filter.weights[row + peak] + (int(one) - total));
    }
    return filter;
}

// Filters are made once per size pair and shared by the capture threads.
std::shared_ptr<const Filter> filterFor(int source, int target) {
    static std::mutex mutex;
    static std::vector<std::pair<std::pair<int, int>, std::shared_ptr<const Filter>>> kept;
    const std::pair key(source, target);
    {
        const std::lock_guard lock(mutex);
        for (const auto &[sizes, filter] : kept)
            if (sizes == key)
                return filter;
    }
    auto made = std::make_shared<const Filter>(makeFilter(source, target));
    const std::lock_guard lock(mutex);
    if (kept.size() == KeptFilters)
        kept.erase(kept.begin());
    kept.emplace_back(key, made);
    return made;
}

// Each output's taps in groups of four; the weights past its count are zero.
int grouped(int count) {
    return (count + 3) / 4 * 4;
}

// Rounded and clamped: alpha to 0-255, each colour to its alpha.
void writePixel(const qint32 *sums, int shift, uchar *out) {
    const qint32 half = qint32(1) << (shift - 1);
    const qint32 alpha = std::clamp((sums[AlphaByte] + half) >> shift, 0, 255);
    for (int c = 0; c < 4; ++c)
        out[c] = uchar(c == AlphaByte ? alpha : std::clamp((sums[c] + half) >> shift, 0, alpha));
}

// One line of intermediate samples: the source lines under it summed with
// their weights, rounded to FractionBits fraction bits; from byte `from` on.
void sumLines(const uchar *const *lines, const qint16 *weights, int count, int bytes, int shift, qint16 *out,
              int from) {
    for (int c = from; c < bytes; ++c) {
        qint32 sum = qint32(1) << (shift - 1);
        for (int k = 0; k < count; ++k)
            sum += weights[k] * lines[k][c];
        out[c] = qint16(sum >> shift);
    }
}

// One result line from a line of intermediate samples.
void sumAcross(const qint16 *line, const Filter &across, int shift, uchar *out) {
    for (size_t x = 0; x < across.starts.size(); ++x) {
        const qint16 *pixels = &line[size_t(across.starts[x]) * 4];
        const qint16 *weights = across.weightsOf(int(x));
        qint32 sums[4] = {};
        for (int k = 0; k < grouped(across.counts[x]); ++k)
            for (int c = 0; c < 4; ++c)
                sums[c] += weights[k] * pixels[4 * k + c];
        writePixel(sums, shift, out + 4 * x);
    }
}

#if defined(__x86_64__)
// The vector paths, compiled for AVX2 and called only where the processor has it.
#pragma GCC push_options
#pragma GCC target("avx2")

using Sums = qint32 __attribute__((vector_size(32)));

// sumLines for 32 bytes at a time, four lines a step: the bytes of two lines
// interleaved as 16-bit pairs against their two weights. Returns the bytes
// it did. (The sums are plain vectors so that the compiler keeps them in
// place across the loop.)
int sumLinesAvx2(const uchar *const *lines, const qint16 *weights, int count, int bytes, int shift,
                 qint16 *out) {
    const __m256i zero = _mm256_setzero_si256();
    const Sums half = Sums(_mm256_set1_epi32(1 << (shift - 1)));
    const __m128i bits = _mm_cvtsi32_si128(shift);
    auto pair = [&](const __m256i &bytes, const qint16 *two) {
        qint32 weight;
        std::memcpy(&weight, two, sizeof weight);
        return Sums(_mm256_madd_epi16(bytes, _mm256_set1_epi32(weight)));
    };
    int c = 0;
    for (; c + 32 <= bytes; c += 32) {
        Sums s0 = half, s1 = half, s2 = half, s3 = half;
        for (int k = 0; k < count; k += 4) {
            const auto load = [&](int i) {
                return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lines[k + i] + c));
            };
            const __m256i a = load(0), b = load(1), d = load(2), e = load(3);
            const __m256i low = _mm256_unpacklo_epi8(a, b), high = _mm256_unpackhi_epi8(a, b);
            const __m256i low2 = _mm256_unpacklo_epi8(d, e), high2 = _mm256_unpackhi_epi8(d, e);
            const qint16 *w = weights + k, *v = weights + k + 2;
            s0 += pair(_mm256_unpacklo_epi8(low, zero), w) + pair(_mm256_unpacklo_epi8(low2, zero), v);
            s1 += pair(_mm256_unpackhi_epi8(low, zero), w) + pair(_mm256_unpackhi_epi8(low2, zero), v);
            s2 += pair(_mm256_unpacklo_epi8(high, zero), w) + pair(_mm256_unpacklo_epi8(high2, zero), v);
            s3 += pair(_mm256_unpackhi_epi8(high, zero), w) + pair(_mm256_unpackhi_epi8(high2, zero), v);
        }
        // In each 128-bit lane the sums hold that lane's bytes 0-3, 4-7, 8-11 and 12-15.
        const auto shifted = [&](const Sums &sums) { return _mm256_sra_epi32(__m256i(sums), bits); };
        const __m256i first = _mm256_packs_epi32(shifted(s0), shifted(s1));
        const __m256i second = _mm256_packs_epi32(shifted(s2), shifted(s3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + c),
                            _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + c + 16),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
    return c;
}

// sumAcross four taps a step: pixels k and k + 1 in the lower lane, k + 2
// and k + 3 in the upper, each channel's two samples side by side against
// their two weights; then rounded, and clamped as writePixel does.
void sumAcrossAvx2(const qint16 *line, const Filter &across, int shift, uchar *out) {
    const __m256i pixelOrder = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, //
                                                0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i weightOrder = _mm256_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, //
                                                 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7);
    const __m128i half = _mm_set1_epi32(1 << (shift - 1));
    const __m128i bits = _mm_cvtsi32_si128(shift);
    const __m128i alphas = _mm_set1_epi8(AlphaByte);
    for (size_t x = 0; x < across.starts.size(); ++x) {
        const qint16 *pixels = &line[size_t(across.starts[x]) * 4];
        const qint16 *weights = across.weightsOf(int(x));
        Sums total = {};
        for (int k = 0; k < grouped(across.counts[x]); k += 4) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + 4 * k));
            qint64 four;
            std::memcpy(&four, weights + k, sizeof four);
            const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi64x(four), weightOrder);
            total += Sums(_mm256_madd_epi16(_mm256_shuffle_epi8(p, pixelOrder), w));
        }
        const __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(__m256i(total)),
                                           _mm256_extracti128_si256(__m256i(total), 1));
        const __m128i rounded = _mm_sra_epi32(_mm_add_epi32(sums, half), bits);
        const __m128i narrow = _mm_packs_epi32(rounded, rounded);
        const __m128i bytes = _mm_packus_epi16(narrow, narrow);
        const qint32 pixel = _mm_cvtsi128_si32(_mm_min_epu8(bytes, _mm_shuffle_epi8(bytes, alphas)));
        std::memcpy(out + 4 * x, &pixel, sizeof pixel);
    }
}

#pragma GCC pop_options
#endif

} // namespace

LYVectorUnit LYBestVectorUnit() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? LYVectorUnit::Avx2 : LYVectorUnit::Scalar;
#else
    return LYVectorUnit::Scalar;
#endif
}

// Line by line: the source lines under a result line are summed first (the
// whole width), then each result pixel from its samples of that sum.
QImage LYLanczosShrink(const QImage &source, const QSize &target, [[maybe_unused]] LYVectorUnit unit) {
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const std::shared_ptr<const Filter> down = filterFor(source.height(), target.height());
    const std::shared_ptr<const Filter> across = filterFor(source.width(), target.width());
    const int bytes = source.width() * 4;
    const int lineShift = down->precision - FractionBits;
    const int pixelShift = across->precision + FractionBits;
    std::vector<const uchar *> lines(size_t(down->stride));
    // Three pixels of zeros after the line: the last group of four may pass its end.
    std::vector<qint16> line(size_t(bytes) + 12);
    for (int y = 0; y < target.height(); ++y) {
        const int start = down->starts[y], count = down->counts[y];
        // The lines past the count (zero weights) repeat the last one.
        for (int k = 0; k < grouped(count); ++k)
            lines[k] = source.constScanLine(start + std::min(k, count - 1));
        const qint16 *weights = down->weightsOf(y);
        uchar *out = result.scanLine(y);
#if defined(__x86_64__)
        if (unit == LYVectorUnit::Avx2) {
            const int done =
                sumLinesAvx2(lines.data(), weights, grouped(count), bytes, lineShift, line.data());
            sumLines(lines.data(), weights, grouped(count), bytes, lineShift, line.data(), done);
            sumAcrossAvx2(line.data(), *across, pixelShift, out);
            continue;
        }
#endif
        sumLines(lines.data(), weights, grouped(count), bytes, lineShift, line.data(), 0);
        sumAcross(line.data(), *across, pixelShift, out);
    }
    return result;
}
