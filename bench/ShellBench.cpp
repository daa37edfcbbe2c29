// The whole program on the simulated desktop: its start-up to the first idle
// main loop, and what it does while idle with the workspace window open.
#include "LYBenchmark.h"
#include "LYDelegateWorld.h"

#include <QCoreApplication>
#include <memory>

namespace {

// From the delegate's creation to the first idle main loop. Each iteration
// starts from a fresh home and desktop, made and torn down outside the
// measured part.
void StartUp(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<LYDelegateWorld>();
        state.ResumeTiming();
        LYMeasured([&] { world->launch(); });
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// Two seconds of idle with the workspace window open: two health refreshes
// of the event hub and one of the permission indicator, and whatever they
// repaint.
void IdleTwoSeconds(benchmark::State &state) {
    LYDelegateWorld world;
    world.launch();
    for (auto _ : state)
        LYMeasured([&] {
            world.dispatch.advance(2);
            QCoreApplication::processEvents();
        });
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("Shell/StartUp", StartUp)->Unit(benchmark::kMillisecond),
    LYBenchmark("Shell/IdleTwoSeconds", IdleTwoSeconds)->Unit(benchmark::kMicrosecond),
};

} // namespace
