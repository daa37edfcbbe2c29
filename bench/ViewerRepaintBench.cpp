// The desktop viewer's work for a change of one window: the demo world (two
// displays, eight windows, the Dock) on screen, one window moved by a point,
// the viewer given the new state and its pending paint done, as the main
// loop would do it before it waits. Reading the world's state is left out.
#include "LYBenchmark.h"
#include "base/LYManualDispatch.h"
#include "desktop/SimDesktopViewer.h"
#include "desktop/SimInput.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"

#include <QCoreApplication>

namespace {

struct World {
    World() {
        LYInstallPlatform(desktop.services());
        SimWorldFile::demo().build(desktop);
        viewer.follow(SimWorldState::read(desktop));
        viewer.show();
        paint();
        for (const SimWorldState::Window &window : SimWorldState::read(desktop).windows)
            if (window.onScreen && !window.focused && !window.own)
                moved = desktop.window(window.number);
    }
    ~World() { LYInstallPlatform({}); }

    // The window's update request, due at once (BenchMain), and the paint it asks for.
    static void paint() { QCoreApplication::processEvents(); }

    LYManualDispatch dispatch;
    SimDesktop desktop;
    SimInput input{desktop};
    SimDesktopViewer viewer{input};
    SimWindow *moved = nullptr;
};

void BM_ViewerRepaintOneWindow(benchmark::State &state) {
    World world;
    if (!world.moved) {
        state.SkipWithError("the demo world has no window to move");
        return;
    }
    double step = 1;
    for (auto _ : state) {
        world.moved->setFrame(world.moved->frame().translated(step, 0));
        step = -step;
        const SimWorldState changed = SimWorldState::read(world.desktop);
        LYMeasured([&] {
            world.viewer.follow(changed);
            World::paint();
        });
    }
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_ViewerRepaintOneWindow", BM_ViewerRepaintOneWindow)->Unit(benchmark::kMicrosecond),
};

} // namespace
