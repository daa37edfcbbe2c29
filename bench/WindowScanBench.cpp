// One window-catalog scan of a busy desktop: 6, 60 or 600 windows, about
// five to an application (600 windows of 128 applications), read through
// Accessibility (the simulated desktop answers at once, no latency) and
// matched one to one with the window server's rows. The time includes the
// simulation's answers, so a cost that grows faster than the windows shows.
#include "LYBenchmark.h"
#include "LYBusyDesktop.h"
#include "base/LYManualDispatch.h"
#include "catalog/LYWindowCatalog.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindow.h"

namespace {

struct World {
    explicit World(int windows) {
        LYInstallPlatform(desktop.services());
        // At 600: 88 applications with five windows and 40 with four.
        LYFillBusyDesktop(desktop, (windows * 128 + 599) / 600, windows);
        dispatch.runUntilIdle();
        catalog = std::make_unique<LYWindowCatalog>();
    }
    ~World() {
        catalog.reset();
        LYInstallPlatform({});
    }

    // One scan from the call to the completion.
    int scan(bool allSpaces) {
        int listed = -1;
        catalog->scanAllSpaces(allSpaces, {},
                               [&listed](const LYWindowItems &items, const std::optional<LYError> &) {
                                   listed = int(items.size());
                               });
        dispatch.drain(QStringLiteral("local.lanye.window-catalog.ax"));
        dispatch.runUntilIdle();
        return listed;
    }

    LYManualDispatch dispatch;
    SimDesktop desktop;
    std::unique_ptr<LYWindowCatalog> catalog;
};

void scanBenchmark(benchmark::State &state, bool allSpaces) {
    const int windows = int(state.range(0));
    World world(windows);
    if (world.scan(allSpaces) != windows) {
        state.SkipWithError("the scan did not list every window");
        return;
    }
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(world.scan(allSpaces)); });
}

void BM_ScanAllSpaces(benchmark::State &state) {
    scanBenchmark(state, true);
}

void BM_ScanCurrentSpace(benchmark::State &state) {
    scanBenchmark(state, false);
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_ScanAllSpaces", BM_ScanAllSpaces)
        ->Arg(6)
        ->Arg(60)
        ->Arg(600)
        ->Unit(benchmark::kMillisecond),
    LYBenchmark("BM_ScanCurrentSpace", BM_ScanCurrentSpace)->Arg(600)->Unit(benchmark::kMillisecond),
};

} // namespace
