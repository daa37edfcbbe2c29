// One window picture scaled to a card: a Retina capture of a 1200 × 800
// point window (2400 × 1600 pixels, the simulated desktop's drawing) shrunk
// into a 320 × 200 box by each scaler, and the largest capture the catalog
// takes (4096 × 3072) by the sharp one.
#include "catalog/LYPreviewScaling.h"
#include "platform/sim/SimWindowPicture.h"

#include <benchmark/benchmark.h>

namespace {

QImage capture(QSize pixels) {
    return SimWindowPicture(
        {.color = QColor(52, 120, 246), .title = "收件箱 — Inbox", .size = QSizeF(1200, 800)}, pixels);
}

void BM_ResampledRetinaCapture(benchmark::State &state) {
    const QImage source = capture(QSize(2400, 1600));
    for (auto _ : state)
        benchmark::DoNotOptimize(LYResampledPreviewImage(source, 320, 200));
}
BENCHMARK(BM_ResampledRetinaCapture)->Unit(benchmark::kMillisecond);

void BM_SharpRetinaCapture(benchmark::State &state) {
    const QImage source = capture(QSize(2400, 1600));
    for (auto _ : state)
        benchmark::DoNotOptimize(LYSharpPreviewImage(source, 320, 200));
}
BENCHMARK(BM_SharpRetinaCapture)->Unit(benchmark::kMillisecond);

void BM_SharpLargestCapture(benchmark::State &state) {
    const QImage source = capture(QSize(4096, 3072));
    for (auto _ : state)
        benchmark::DoNotOptimize(LYSharpPreviewImage(source, 320, 200));
}
BENCHMARK(BM_SharpLargestCapture)->Unit(benchmark::kMillisecond);

} // namespace
