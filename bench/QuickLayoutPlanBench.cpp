// Planning the target frame of every quick-layout action (the 24 named ones
// and a region) for 100 windows spread over 3 displays: the work done on main
// for each hot-key press before the write goes to the serial queue.
#include "LYBenchmark.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QuickLayoutAction.h"

#include <QJsonObject>
#include <QList>
#include <vector>

namespace {

constexpr int windowCount = 100;

// In each record the first rectangle lies within the second: the built-in one spans y 25 to 912
// inside 0 to 982.
QList<QLScreenRecord> screens() {
    return {
        {"BUILT-IN", "内建显示器", QRectF(0, 25, 1512, 887), QRectF(0, 0, 1512, 982)},
        {"EXTERNAL", "LG", QRectF(1512, -175, 2560, 1415), QRectF(1512, -200, 2560, 1440)},
        {"PORTRAIT", "竖屏", QRectF(-1080, -400, 1080, 1895), QRectF(-1080, -400, 1080, 1920)},
    };
}

// The remainders scatter the frames but repeat exactly from run to run. x stays within -1000 to
// 3999: window 13 gets 5161 % 5000 = 161, so x = -839.
std::vector<QRectF> windows() {
    std::vector<QRectF> frames;
    for (int i = 0; i < windowCount; ++i) {
        const double x = -1000 + (i * 397) % 5000;
        const double y = -300 + (i * 211) % 1400;
        frames.emplace_back(x, y, 400 + (i * 37) % 900, 300 + (i * 53) % 700);
    }
    return frames;
}

// The display ID and "screen" must agree with the EXTERNAL record in screens(), whose first
// rectangle is repeated here. "rect" uses the same global coordinates, so it starts 88 right of
// and 75 below that corner.
QJsonObject region() {
    return QJsonObject{{"id", "sample"},
                       {"placement", "original"},
                       {"displayID", "EXTERNAL"},
                       {"rect", QJsonObject{{"x", 1600}, {"y", -100}, {"width", 1200}, {"height", 800}}},
                       {"screen", QJsonObject{{"x", 1512}, {"y", -175}, {"width", 2560}, {"height", 1415}}},
                       {"scale", true}};
}

// One iteration plans all 25 actions for all 100 windows: 2,500 plans.
void BM_PlanEveryActionForAHundredWindowsOnThreeDisplays(benchmark::State &state) {
    // The inputs are built once, ahead of the loop, so the measured part holds planning alone.
    const QList<QLScreenRecord> displays = screens();
    const std::vector<QRectF> frames = windows();
    const std::optional<QJsonObject> sample = region();
    const std::optional<QRectF> previous = QRectF(1600, 100, 900, 700);
    for (auto _ : state) {
        LYMeasured([&] {
            for (const QRectF &frame : frames) {
                for (const QuickLayoutAction &action : QLActions()) {
                    QRectF target;
                    LYError error;
                    benchmark::DoNotOptimize(
                        QLPlan(action.id, displays, std::nullopt, previous, frame, &target, &error));
                    benchmark::DoNotOptimize(target);
                }
                // The region takes its own call, with the sample in place of the previous frame
                // that the named actions get.
                QRectF target;
                LYError error;
                benchmark::DoNotOptimize(
                    QLPlan("sample", displays, sample, std::nullopt, frame, &target, &error));
            }
        });
    }
    // The + 1 is the region's plan. This total covers the whole run and yields a rate, while the
    // "plans" counter holds one iteration's number.
    const qint64 plans = qint64(state.iterations()) * windowCount * (qint64(QLActions().size()) + 1);
    state.SetItemsProcessed(plans);
    state.counters["plans"] = double(windowCount * (QLActions().size() + 1));
}
// Initialising this pointer registers the benchmark before main runs the registered ones.
[[maybe_unused]] benchmark::internal::Benchmark *const registered =
    LYBenchmark("BM_PlanEveryActionForAHundredWindowsOnThreeDisplays",
                BM_PlanEveryActionForAHundredWindowsOnThreeDisplays)
        ->Unit(benchmark::kMicrosecond);

} // namespace
