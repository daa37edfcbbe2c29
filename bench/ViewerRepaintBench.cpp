// The desktop viewer's work for a change of the world, as the main loop would
// do it before it waits: the viewer given the new state and its pending paint
// done. Reading the world's state is left out.
//   BM_ViewerRepaintOneWindow: the demo world (two displays, eight windows,
//   the Dock) on screen, one window moved by a point.
//   BM_ViewerDisplayAddedAndRemoved/n: a display added and removed again
//   beside n displays laid out in rows to the right of the main one, as an
//   event script adds them: the work a display change costs as the displays
//   reach further, on a screen (the offscreen one's) that shows only a corner.
//   BM_ViewerMenuBarTitle/n: the main display's menu bar of the demo world
//   drawn while a track with a title of n characters plays: of a title of a
//   megabyte only what could show is laid out, so it costs little more than
//   a short one (copying it is the rest).
#include "LYBenchmark.h"
#include "base/LYManualDispatch.h"
#include "desktop/SimDesktopViewer.h"
#include "desktop/SimInput.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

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

// The main display and n displays of 1024 x 768 in rows of twelve to its
// right, on screen, and the world with one display more and without it.
struct Displays {
    explicit Displays(int n) {
        LYInstallPlatform(desktop.services());
        desktop.addDisplay({.bounds = QRectF(0, 0, 1280, 800)});
        for (int i = 0; i < n; ++i)
            desktop.addDisplay({.bounds = QRectF(1280 + i % 12 * 1200, i / 12 * 1000, 1024, 768)});
        without = SimWorldState::read(desktop);
        const quint32 added = desktop.addDisplay({.bounds = QRectF(1280, 800, 1024, 768)});
        with = SimWorldState::read(desktop);
        desktop.removeDisplay(added);
        viewer.follow(without);
        viewer.show();
        World::paint();
    }
    ~Displays() { LYInstallPlatform({}); }

    LYManualDispatch dispatch;
    SimDesktop desktop;
    SimInput input{desktop};
    SimDesktopViewer viewer{input};
    SimWorldState without, with;
};

void BM_ViewerDisplayAddedAndRemoved(benchmark::State &state) {
    Displays world(int(state.range(0)));
    for (auto _ : state)
        LYMeasured([&] {
            world.viewer.follow(world.with);
            World::paint();
            world.viewer.follow(world.without);
            World::paint();
        });
}

void BM_ViewerMenuBarTitle(benchmark::State &state) {
    LYManualDispatch dispatch;
    SimDesktop desktop;
    LYInstallPlatform(desktop.services());
    SimWorldFile::demo().build(desktop);
    SimNowPlaying playing = desktop.mediaRemote().nowPlaying();
    playing.info = SimNowPlayingInfo(QString(state.range(0), QChar(0x5C9A)), "云朵邮局", "蓝色邮筒", 231, 62);
    desktop.mediaRemote().setNowPlaying(playing);
    const SimWorldState world = SimWorldState::read(desktop);
    const QRectF bar(world.displays.first().frame.topLeft(),
                     QSizeF(world.displays.first().frame.width(), 25));
    QImage canvas(bar.size().toSize(), QImage::Format_RGB32);
    for (auto _ : state)
        LYMeasured([&] {
            QPainter painter(&canvas);
            painter.translate(-bar.topLeft());
            SimDesktopViewer::paintWorld(painter, world, QStringLiteral("键盘"), bar);
        });
    LYInstallPlatform({});
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_ViewerRepaintOneWindow", BM_ViewerRepaintOneWindow)->Unit(benchmark::kMicrosecond),
    LYBenchmark("BM_ViewerDisplayAddedAndRemoved", BM_ViewerDisplayAddedAndRemoved)
        ->Arg(4)
        ->Arg(16)
        ->Arg(64)
        ->Unit(benchmark::kMillisecond),
    LYBenchmark("BM_ViewerMenuBarTitle", BM_ViewerMenuBarTitle)
        ->Arg(16)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMicrosecond),
};

} // namespace
