#include "layouts/QYEngine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <benchmark/benchmark.h>

// Matching 1,000 live windows against a layout of 500 rules, as a restore of
// a busy desktop does before it moves anything.
namespace {

constexpr int windowCount = 1000;
constexpr int ruleCount = 500;
constexpr int applicationCount = 50;

QString bundle(int application) {
    return QStringLiteral("com.example.app%1").arg(application);
}

QList<LiveWindowRecord> liveWindows() {
    QList<LiveWindowRecord> windows;
    for (int i = 0; i < windowCount; ++i) {
        LiveWindowRecord w;
        w.bundleID = bundle(i % applicationCount);
        w.title = QStringLiteral("Quarterly report draft %1 – Editor").arg(i);
        w.role = "AXWindow";
        w.subrole = "AXStandardWindow";
        w.identifier = i % 3 ? QString() : QStringLiteral("document-window");
        w.width = 800 + i % 7;
        w.height = 600;
        windows.append(w);
    }
    return windows;
}

// One rule per application, as the engine writes them.
QJsonArray applicationRules() {
    QJsonArray rules;
    for (int i = 0; i < ruleCount; ++i)
        rules.append(QJsonObject{{"id", QString::number(i)},
                                 {"bundleID", bundle(i)},
                                 {"matchScope", "application"},
                                 {"width", 800},
                                 {"height", 600}});
    return rules;
}

// Ten rules per application, as an unconverted schema-1 layout holds them:
// titles to compare, identifiers, and a pattern in every fifth rule.
QJsonArray legacyRules() {
    QJsonArray rules;
    for (int i = 0; i < ruleCount; ++i) {
        QJsonObject rule{{"id", QString::number(i)},
                         {"bundleID", bundle(i % applicationCount)},
                         {"title", QStringLiteral("Quarterly report draft %1 – Editor").arg(i * 2)},
                         {"role", "AXWindow"},
                         {"width", 800},
                         {"height", 600}};
        if (i % 5 == 0)
            rule.insert("pattern", QStringLiteral("draft %1\\b").arg(i));
        if (i % 4 == 0)
            rule.insert("identifier", "document-window");
        rules.append(rule);
    }
    return rules;
}

void matchAll(benchmark::State &state, const QJsonArray &rules) {
    const QList<LiveWindowRecord> windows = liveWindows();
    for (auto _ : state)
        benchmark::DoNotOptimize(QYEngine::restorationPlanForWindows(windows, rules));
}

void ApplicationRules(benchmark::State &state) {
    matchAll(state, applicationRules());
}

void LegacyRules(benchmark::State &state) {
    matchAll(state, legacyRules());
}

} // namespace

BENCHMARK(ApplicationRules)->Unit(benchmark::kMillisecond);
BENCHMARK(LegacyRules)->Unit(benchmark::kMillisecond);
