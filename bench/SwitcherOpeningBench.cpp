// Command-Tab's CPU time from the trigger press to the first page ready to
// show: 200 windows of 40 applications, the inventory read in advance, the
// history's read of the front window, ordering, exclusions and the
// selection. The first page's wait for pictures (at most 0.175 s) is left
// out: the panel here is ready at once. The simulated desktop answers at once.
#include "LYBenchmark.h"
#include "LYBusyDesktop.h"
#include "base/LYManualDispatch.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindow.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

constexpr int applicationCount = 40;
constexpr int windowCount = 200;

// A panel whose first page is ready as soon as it is asked for.
class ReadyPanel : public LYSwitcherPresenter {
  public:
    void prepareOpeningPage(double, std::function<void()> ready) override { ready(); }
    void show() override { shown = true; }
    bool onScreen() const override { return shown; }
    void selectionChanged() override {}
    void cardsChanged() override {}
    void bringToFront() override {}
    void discard() override { shown = false; }
    int columns() const override { return 6; }
    int pageSize() const override { return 18; }
    double backingScale() const override { return 2; }
    QSizeF capturePixels() const override { return {352, 220}; }

    bool shown = false;
};

struct World {
    World() {
        LYInstallPlatform(desktop.services());
        const std::vector<SimApplication *> apps = LYFillBusyDesktop(desktop, applicationCount, windowCount);
        apps.front()->activate();

        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        const QString path = folder.filePath("window-switcher.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
        file.close();
        LYWindowSwitcher::Parts parts;
        parts.makePresenter = [this](LYWindowSwitcher &) {
            auto made = std::make_unique<ReadyPanel>();
            panel = made.get();
            return made;
        };
        switcher = std::make_unique<LYWindowSwitcher>(path, std::move(parts));
        switcher->start();
        settle(); // the pre-scan is stored
    }
    ~World() {
        switcher.reset();
        LYInstallPlatform({});
    }

    void settle() {
        while (dispatch.drain(QStringLiteral("local.lanye.window-catalog.ax")) +
               dispatch.drain(QStringLiteral("local.lanye.window-focus-history")) + dispatch.runUntilIdle())
            ;
    }
    // ⌘Tab down until the first page is shown; answers how many cards it has.
    int open() {
        desktop.eventTap().setModifierFlags(LYEventFlagCommand);
        switcher->handleGlobalEvent(SimKeyDown(48, LYEventFlagCommand), LYEventKeyDown);
        settle();
        return panel->shown ? int(switcher->items().size()) : -1;
    }

    LYManualDispatch dispatch;
    SimDesktop desktop;
    QTemporaryDir folder;
    ReadyPanel *panel = nullptr;
    std::unique_ptr<LYWindowSwitcher> switcher;
};

void BM_SwitcherFirstPage(benchmark::State &state) {
    World world;
    if (world.open() != windowCount) {
        state.SkipWithError("the first page did not show every window");
        return;
    }
    world.switcher->cancel();
    for (auto _ : state) {
        LYMeasured([&] { benchmark::DoNotOptimize(world.open()); });
        state.PauseTiming();
        world.switcher->cancel();
        world.settle();
        state.ResumeTiming();
    }
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_SwitcherFirstPage", BM_SwitcherFirstPage)->Unit(benchmark::kMicrosecond),
};

} // namespace
