// Matching the live windows of a busy desktop against a layout of 500 rules,
// as a restore does before it moves anything, at several numbers of windows.
// The matcher is kept from one restore to the next, as the engine keeps it:
// the first iteration makes it, the later ones reuse it.
#include "LYBenchmark.h"
#include "layouts/QYRuleMatcherCache.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace {

constexpr int ruleCount = 500;
constexpr int applicationCount = 50;

QString bundle(int application) {
    return QStringLiteral("com.example.app%1").arg(application);
}

QList<LiveWindowRecord> liveWindows(int count) {
    QList<LiveWindowRecord> windows;
    for (int i = 0; i < count; ++i) {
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
    const QList<LiveWindowRecord> windows = liveWindows(int(state.range(0)));
    QYRuleMatcherCache matchers;
    for (auto _ : state)
        LYMeasured([&] { benchmark::DoNotOptimize(matchers.matcher(rules).plan(windows)); });
}

void ApplicationRules(benchmark::State &state) {
    matchAll(state, applicationRules());
}

void LegacyRules(benchmark::State &state) {
    matchAll(state, legacyRules());
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("RuleMatching/ApplicationRules", ApplicationRules)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond),
    LYBenchmark("RuleMatching/LegacyRules", LegacyRules)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond),
};

} // namespace
