// The whole program on the simulated desktop: its start-up to the first idle
// main loop, and what it does while idle with the workspace window open.
#include "LYBenchmark.h"
#include "app/QYAppDelegate.h"
#include "app/QYEngineRestore.h"
#include "base/LYManualDispatch.h"
#include "base/LYNotificationCenter.h"
#include "platform/InstanceChannel.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimUpdates.h"
#include "platform/sim/SimWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A second launch never comes.
class QuietChannel : public InstanceChannel {
  public:
    bool listen(QString *) override { return true; }
    void stopListening() override {}
    bool post(const QString &) override { return false; }
};

// A fresh home, a desktop with one display and ten applications with a window
// each, and the program's delegate as the process entry makes it.
struct World {
    World() {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qgetenv(name));
        const QString data = home.path() + "/.local/share";
        const QString config = home.path() + "/.config";
        QDir().mkpath(data);
        QDir().mkpath(config);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        LYNotificationCenter::defaultCenter().reset();
        desktop.addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        for (int i = 0; i < 10; ++i)
            desktop
                .launchApplication({.bundleID = QStringLiteral("com.example.app%1").arg(i),
                                    .name = QStringLiteral("App %1").arg(i)})
                .addWindow({.title = QStringLiteral("Document %1").arg(i)});
        LYPlatformServices services = desktop.services();
        services.instanceChannel = &channel;
        services.hotKeys = &hotKeys;
        services.bundle = &bundle;
        services.updates = &updates;
        LYInstallPlatform(services);
        dispatch.runUntilIdle();
    }
    ~World() {
        if (delegate)
            delegate->applicationWillTerminate();
        delegate.reset();
        LYInstallPlatform({});
        LYNotificationCenter::defaultCenter().reset();
        for (const auto &[name, value] : saved)
            qputenv(name, value);
    }

    void launch() {
        delegate = std::make_unique<QYAppDelegate>(
            [](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); });
        delegate->applicationDidFinishLaunching();
        settle();
    }
    // The main loop until it has nothing left to do: posted work and the
    // window system's events, painting included.
    void settle() {
        dispatch.runUntilIdle();
        QCoreApplication::processEvents();
        dispatch.runUntilIdle();
        QCoreApplication::processEvents();
    }

    std::vector<std::pair<const char *, QByteArray>> saved;
    QTemporaryDir home;
    LYManualDispatch dispatch;
    SimDesktop desktop;
    QuietChannel channel;
    SimHotKeys hotKeys;
    SimBundle bundle;
    SimUpdates updates;
    std::unique_ptr<QYAppDelegate> delegate;
};

// From the delegate's creation to the first idle main loop. Each iteration
// starts from a fresh home and desktop, made and torn down outside the
// measured part.
void StartUp(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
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
    World world;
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
