// Building the app bar's candidates from the running applications, as the
// event hub does on every launch, termination and activation and every fifth
// health check, at several numbers of applications. The builder and the list
// last built are kept from one build to the next, as the app switcher keeps
// them.
#include "LYBenchmark.h"
#include "appswitcher/LYCandidateBuilder.h"
#include "base/LYManualDispatch.h"
#include "platform/sim/SimDesktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

// count running applications, named so that the file manager's order (digits
// by value, case ignored) differs from plain text order; the recently used
// list holds every third of them (at most 200, as the hub keeps it) newest
// last-launched first, the rest are ordered by name.
struct World {
    explicit World(int count) {
        LYInstallPlatform(desktop.services());
        for (int i = 0; i < count; ++i) {
            const QString bundleID = QStringLiteral("com.example.app%1").arg(i);
            desktop.launchApplication(
                {.bundleID = bundleID,
                 .name = QStringLiteral("%1 Editor %2").arg(i % 2 ? "notes" : "Notes").arg(i),
                 .path = QStringLiteral("/Applications/App%1.app").arg(i)});
            if (i % 3 == 0 && recent.size() < 200)
                recent.prepend(bundleID);
        }
        dispatch.runUntilIdle();
    }
    ~World() { LYInstallPlatform({}); }

    LYManualDispatch dispatch;
    SimDesktop desktop;
    QStringList recent;
};

const QJsonObject settings{{"mode", 0}, {"keyOverrides", QJsonObject{{"com.example.app7", "A"}}}};

// What the app switcher does with a rebuilt list: it keeps the list it has
// unless the new one differs.
void refresh(LYCandidateBuilder &builder, const QStringList &recent, QJsonArray &cached) {
    const QJsonArray built = builder.build(settings, recent);
    if (built != cached)
        cached = built;
}

// Rebuilt with nothing changed, as every fifth health check does.
void Rebuild(benchmark::State &state) {
    World world(int(state.range(0)));
    LYCandidateBuilder builder;
    QJsonArray cached;
    for (auto _ : state)
        LYMeasured([&] { refresh(builder, world.recent, cached); });
    benchmark::DoNotOptimize(cached);
}

// Rebuilt after an activation: each time another application comes to the
// front of the recently used list, which moves the others' places and keys.
void AfterActivation(benchmark::State &state) {
    const int count = int(state.range(0));
    World world(count);
    LYCandidateBuilder builder;
    QJsonArray cached;
    int next = 0;
    for (auto _ : state) {
        const QString activated = QStringLiteral("com.example.app%1").arg(next);
        next = (next + 37) % count;
        LYMeasured([&] {
            world.recent.removeAll(activated);
            world.recent.prepend(activated);
            while (world.recent.size() > 200)
                world.recent.removeLast();
            refresh(builder, world.recent, cached);
        });
    }
    benchmark::DoNotOptimize(cached);
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("Candidates/Rebuild", Rebuild)->Arg(20)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond),
    LYBenchmark("Candidates/AfterActivation", AfterActivation)
        ->Arg(20)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMicrosecond),
};

} // namespace
