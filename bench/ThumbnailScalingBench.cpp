// One window picture scaled to a card: a Retina capture of a 1200 × 800
// point window (2400 × 1600 pixels, the simulated desktop's drawing) shrunk
// into a 320 × 200 box by each scaler, and the largest capture the catalog
// takes (4096 × 3072) by the sharp one.
#include "LYBenchmark.h"
#include "catalog/LYPreviewScaling.h"
#include "platform/sim/SimWindowPicture.h"

namespace {

QImage capture(QSize pixels) {
    return SimWindowPicture(
        {.color = QColor(52, 120, 246), .title = "收件箱 — Inbox", .size = QSizeF(1200, 800)}, pixels);
}

void BM_ResampledRetinaCapture(benchmark::State &state) {
    const QImage source = capture(QSize(2400, 1600));
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(LYResampledPreviewImage(source, 320, 200)); });
}

void BM_SharpRetinaCapture(benchmark::State &state) {
    const QImage source = capture(QSize(2400, 1600));
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(LYSharpPreviewImage(source, 320, 200)); });
}

void BM_SharpLargestCapture(benchmark::State &state) {
    const QImage source = capture(QSize(4096, 3072));
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(LYSharpPreviewImage(source, 320, 200)); });
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_ResampledRetinaCapture", BM_ResampledRetinaCapture)->Unit(benchmark::kMillisecond),
    LYBenchmark("BM_SharpRetinaCapture", BM_SharpRetinaCapture)->Unit(benchmark::kMillisecond),
    LYBenchmark("BM_SharpLargestCapture", BM_SharpLargestCapture)->Unit(benchmark::kMillisecond),
};

} // namespace
