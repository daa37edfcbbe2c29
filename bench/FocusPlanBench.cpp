// Building the focus dimmer's dim plan for 100 windows on 3 displays: the
// work the apply step does on main for every result of a focus read (the
// leads per context, then the plan), with the main-window groups and the
// exclusion list in play.
#include "LYBenchmark.h"
#include "focus/FDContextLeads.h"
#include "focus/FDPlan.h"
#include "focus/FDSettings.h"

#include <QJsonArray>

namespace {

constexpr int windowCount = 100;
constexpr int applicationCount = 12;

const QList<QRectF> displays{QRectF(0, 0, 1512, 982), QRectF(1512, -200, 2560, 1440),
                             QRectF(-1080, -400, 1080, 1920)};

// Front to back; application i % 12 owns window i, on display i % 3, a few
// of them floating, small or transparent-looking palettes.
FDWindowStack windows() {
    FDWindowStack rows;
    for (int i = 0; i < windowCount; ++i) {
        const QRectF &display = displays[i % displays.size()];
        const double width = (i % 10 == 9) ? 30 : 300 + (i * 37) % 700;
        rows.append(FDWindowRow{.id = quint32(1000 + i),
                                .pid = 500 + i % applicationCount,
                                .layer = i % 17 == 5 ? 3 : 0,
                                .rect = QRectF(display.x() + (i * 97) % 800, display.y() + (i * 53) % 500,
                                               width, 200 + (i * 29) % 500),
                                .onScreen = true,
                                .bundleID = QString("com.example.app%1").arg(i % applicationCount)});
    }
    return rows;
}

// A current Space per display holding its windows, and a hidden Space on the first.
QList<FDScreenContext> contexts(const FDWindowStack &rows) {
    QList<FDScreenContext> list;
    auto groups = std::make_shared<FDMainWindowGroups>();
    for (int app = 0; app < applicationCount; ++app)
        groups->insert(500 + app,
                       FDMainWindowGroup{quint32(1000 + app), {quint32(1000 + app + applicationCount)}});
    for (int d = 0; d < displays.size(); ++d) {
        QList<quint32> members;
        for (int i = d; i < rows.size(); i += displays.size())
            members.append(rows[i].id);
        list.append(FDScreenContext{.id = QString("DISPLAY-%1:%2").arg(d).arg(10 + d),
                                    .cg = displays[d],
                                    .spaceID = quint64(10 + d),
                                    .isCurrent = true,
                                    .windowIDs = FDSpaceWindows(members),
                                    .mainWindowGroups = groups});
    }
    list.append(FDScreenContext{.id = "DISPLAY-0:20",
                                .cg = displays[0],
                                .spaceID = 20,
                                .isCurrent = false,
                                .windowIDs = FDSpaceWindows({1000, 1003, 1006})});
    return list;
}

void BM_DimPlanForAHundredWindowsOnThreeDisplays(benchmark::State &state) {
    const FDWindowStack rows = windows();
    const QList<FDScreenContext> screens = contexts(rows);
    const std::optional<FDWindowRow> focus = rows[40];
    QJsonObject configuration = FDDefaultSettings();
    configuration["multiFocus"] = true;
    configuration["excludedApplications"] = QJsonArray{"com.example.app3", "com.example.app7", "org.other"};
    FDContextLeads leads;
    const std::uint64_t before = LYAllocationCount();
    for (auto _ : state)
        LYMeasured([&] {
            const QList<FDScreenContext> planned = leads.planningScreens(screens, rows, focus);
            benchmark::DoNotOptimize(FDPlanForScreens(rows, focus, planned, configuration, {}));
        });
    LYReportAllocations(state, before);
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_DimPlanForAHundredWindowsOnThreeDisplays", BM_DimPlanForAHundredWindowsOnThreeDisplays)
        ->Unit(benchmark::kMicrosecond),
};

} // namespace
