// What a change costs as displays pile up, as an event script that adds
// displays faster than it removes them piles them up (the script's displays
// need not differ in place):
//   BM_WorldStateWithDisplays/n: the world's state read with n displays
//   beside the main one, as the live desktop reads it after every change.
//   BM_ViewerDrawsStackedDisplays/n: the world drawn on a screen of 1280 x 800
//   where n displays lie on top of each other over the main one.
// The read grew with the square of n and the drawing with n, and a script
// pays both at every change.
#include "LYBenchmark.h"
#include "base/LYManualDispatch.h"
#include "desktop/SimDesktopViewer.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWorldState.h"

#include <QImage>
#include <QPainter>

namespace {

struct Pile {
    Pile(int n, const QRectF &frame) {
        LYInstallPlatform(desktop.services());
        desktop.addDisplay({.bounds = QRectF(0, 0, 1280, 800)});
        for (int i = 0; i < n; ++i)
            desktop.addDisplay({.bounds = frame});
    }
    ~Pile() { LYInstallPlatform({}); }

    LYManualDispatch dispatch;
    SimDesktop desktop;
};

void BM_WorldStateWithDisplays(benchmark::State &state) {
    Pile pile(int(state.range(0)), QRectF(1280, 0, 1024, 768));
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(SimWorldState::read(pile.desktop)); });
}

void BM_ViewerDrawsStackedDisplays(benchmark::State &state) {
    Pile pile(int(state.range(0)), QRectF(100, 50, 1024, 700));
    const SimWorldState world = SimWorldState::read(pile.desktop);
    QImage screen(1280, 800, QImage::Format_RGB32);
    for (auto _ : state)
        LYMeasured([&] {
            QPainter painter(&screen);
            SimDesktopViewer::paintWorld(painter, world);
        });
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_WorldStateWithDisplays", BM_WorldStateWithDisplays)
        ->Arg(100)
        ->Arg(400)
        ->Arg(1600)
        ->Arg(6400)
        ->Unit(benchmark::kMicrosecond),
    LYBenchmark("BM_ViewerDrawsStackedDisplays", BM_ViewerDrawsStackedDisplays)
        ->Arg(4)
        ->Arg(16)
        ->Arg(64)
        ->Unit(benchmark::kMillisecond),
};

} // namespace
