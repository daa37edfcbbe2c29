// The tap callback's cost per event on its hot paths. Every tapped event of
// the login session waits on it. The events go straight to the callback the
// hub gave the simulated stream, so the stream's own bookkeeping stays out.
#include "LYBenchmark.h"
#include "LYDelegateWorld.h"
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYKeyAssignment.h"
#include "base/LYManualDispatch.h"
#include "input/LYEventHub.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"

#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// The app switcher's side of the hub, reduced to the app bar.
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

// A started hub with its app bar over twenty running applications, and the
// callback its tap was made with.
struct World {
    World() {
        LYInstallPlatform(desktop.services());
        QJsonArray entries;
        for (int i = 0; i < 20; ++i)
            entries.append(QJsonObject{{"bundleID", QStringLiteral("app.%1").arg(i)},
                                       {"name", QStringLiteral("App %1").arg(i)},
                                       {"path", QStringLiteral("/Applications/App%1.app").arg(i)},
                                       {"key", ""}});
        // A delay of 0: the panel's delayed show falls due at once; the chord
        // ends before the next turn and cancels it.
        const QJsonObject settings{{"enabled", true}, {"delay", 0}, {"mode", 0}, {"combination", 0}};
        hub = std::make_unique<LYEventHub>(callbacks, client, dir.path() + "/shortcut-health.log");
        bar = std::make_unique<LYAppBar>(*hub, LYAppBar::Host{});
        bar->applySettings(settings);
        bar->setCachedCandidates(LYAssignKeys(entries, {}));
        client.bar = bar.get();
        hub->start();
        dispatch.runUntilIdle();
        tap = desktop.eventTap().activeCallback();
    }
    ~World() {
        bar.reset();
        hub.reset();
        LYInstallPlatform({});
    }

    const InputEvent *send(const InputEvent &event) { return tap(event.type, &event); }

    QTemporaryDir dir;
    LYManualDispatch dispatch;
    SimDesktop desktop;
    BenchClient client;
    LYEventHubCallbacks callbacks;
    std::unique_ptr<LYEventHub> hub;
    std::unique_ptr<LYAppBar> bar;
    LYEventTapCallback tap;
};

// A key without modifiers: no route takes it and it passes.
void KeyNoRouteWants(benchmark::State &state) {
    World world;
    const InputEvent key = SimKeyDown(0);
    const std::uint64_t before = LYAllocationCount();
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(world.send(key)); });
    LYReportAllocations(state, before);
}

// A whole chord on entry n of the page: the combination goes down, the
// entry's key goes down (chosen, swallowed) and up with the modifiers
// released (swallowed, the chord ends and cancels the panel's show); then the
// main turn that runs the scheduled activation.
void ChordChoosesEntry(benchmark::State &state) {
    static constexpr quint16 keyCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29,
                                           0,  1,  2,  3,  5,  4,  38, 40, 37, 12};
    World world;
    const quint16 key = keyCodes[state.range(0) - 1];
    const quint64 combination = LYEventFlagControl | LYEventFlagOption;
    const InputEvent flags = SimFlagsChanged(combination);
    const InputEvent down = SimKeyDown(key, combination);
    const InputEvent up = SimKeyUp(key, 0);
    const std::uint64_t before = LYAllocationCount();
    for (auto _ : state)
        LYMeasured([&] {
            world.send(flags);
            if (world.send(down))
                state.SkipWithError("the key was not taken");
            world.send(up);
            world.dispatch.runUntilIdle();
        });
    LYReportAllocations(state, before);
}

// The same key in the program as it runs, every feature made and turned on
// (no session open, no chord held): the hub asks the window switcher and the
// Dock preview whether they want the keyboard, and each route passes the key.
void KeyNoRouteWantsEveryFeature(benchmark::State &state) {
    LYDelegateWorld world;
    world.enableEveryFeature();
    world.launch();
    const LYEventTapCallback tap = world.desktop.eventTap().activeCallback();
    const InputEvent key = SimKeyDown(0);
    if (!tap || tap(key.type, &key) != &key)
        state.SkipWithError("no tap, or the key did not pass");
    const std::uint64_t before = LYAllocationCount();
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(tap(key.type, &key)); });
    LYReportAllocations(state, before);
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("TapCallback/KeyNoRouteWants", KeyNoRouteWants),
    LYBenchmark("TapCallback/KeyNoRouteWantsEveryFeature", KeyNoRouteWantsEveryFeature),
    LYBenchmark("TapCallback/ChordChoosesEntry", ChordChoosesEntry)->Arg(1)->Arg(10)->Arg(20),
};

} // namespace
