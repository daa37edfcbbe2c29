// The tap callback's cost per event on its hot paths. Every tapped event of
// the login session waits on it.
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYKeyAssignment.h"
#include "base/LYManualDispatch.h"
#include "input/LYEventHub.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct BenchClient : LYEventHubClient {
    LYAppBar *bar = nullptr;
    void hubStarting() override {}
    void dropPendingActivations() override {}
    void stopDirectShortcuts() override {}
    void setDirectShortcutsAvailable(bool) override {}
    void rebuildDirectShortcuts() override {}
    QString directShortcutsSummary() override { return {}; }
    bool appSwitchingEnabled() override { return true; }
    bool settingsLoadBlocked() override { return false; }
    bool appBarChordHeld() override { return bar->chordHeld(); }
    bool appBarPreviewShowing() override { return bar->preview(); }
    void dismissAppBar() override { bar->dismiss(); }
    const InputEvent *appBarKeyEvent(const InputEvent *event, quint32 type) override {
        return bar->keyEvent(event, type);
    }
    void applicationActivated(const QVariantMap &) override {}
    void candidatesChanged() override {}
    void refreshCandidates() override {}
    void healthRefreshed(const LYHubHealth &) override {}
};

// A started hub with its app bar over twenty running applications.
struct World {
    World() {
        LYInstallPlatform(desktop.services());
        QJsonArray entries;
        for (int i = 0; i < 20; ++i)
            entries.append(QJsonObject{{"bundleID", QStringLiteral("app.%1").arg(i)},
                                       {"name", QStringLiteral("App %1").arg(i)},
                                       {"path", QStringLiteral("/Applications/App%1.app").arg(i)}});
        candidates = LYAssignKeys(entries, {});
        settings = QJsonObject{{"enabled", true}, {"delay", 1.5}, {"mode", 0}, {"combination", 0}};
        LYAppBar::Host host;
        host.settings = [this] { return settings; };
        host.cachedCandidates = [this] { return candidates; };
        hub = std::make_unique<LYEventHub>(callbacks, client, dir.path() + "/shortcut-health.log");
        bar = std::make_unique<LYAppBar>(*hub, host);
        client.bar = bar.get();
        hub->start();
        dispatch.runUntilIdle();
    }
    ~World() {
        bar.reset();
        hub.reset();
        LYInstallPlatform({});
    }

    QTemporaryDir dir;
    LYManualDispatch dispatch;
    SimDesktop desktop;
    SimEventTap &events = desktop.eventTap();
    BenchClient client;
    LYEventHubCallbacks callbacks;
    QJsonObject settings;
    QJsonArray candidates;
    std::unique_ptr<LYEventHub> hub;
    std::unique_ptr<LYAppBar> bar;
};

void BM_KeyPassesWithNoRouteWanting(benchmark::State &state) {
    World world;
    const InputEvent key = SimKeyDown(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.events.inject(key));
}
BENCHMARK(BM_KeyPassesWithNoRouteWanting);

// Down with the combination (chosen and swallowed) and its up (swallowed).
void BM_ChordKeyChosen(benchmark::State &state) {
    World world;
    const InputEvent down = SimKeyDown(19, LYEventFlagControl | LYEventFlagOption);
    const InputEvent up = SimKeyUp(19, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.events.inject(down));
        benchmark::DoNotOptimize(world.events.inject(up));
        state.PauseTiming();
        world.dispatch.runUntilIdle(); // the scheduled activation
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChordKeyChosen);

} // namespace
