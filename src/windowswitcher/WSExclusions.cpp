/*
 * Copies the JSON rules into typed ones, compiling patterns on the way, and then tests windows
 * against them without touching JSON again. A window is excluded as soon as one rule names its
 * application and accepts its title.
 */
#include "windowswitcher/WSExclusions.h"

#include "base/LYLocalizedCompare.h"
#include "catalog/LYWindowItem.h"

#include <QJsonObject>
#include <algorithm>

WSExclusions::WSExclusions(const QJsonArray &rules) {
    rules_.reserve(size_t(rules.size()));
    for (const QJsonValue &value : rules) {
        const QJsonObject object = value.toObject();
        Rule rule{object.value("bundleID").toString(), object.value("title").toString(),
                  object.value("match").toInt(), std::nullopt};
        // A failed compile leaves the pattern empty, which ruleExcludes later reads as no match.
        if (rule.match == 2 && !rule.title.isEmpty())
            rule.pattern = QYRegex::compile(rule.title, nullptr, Qt::CaseInsensitive);
        rules_.push_back(std::move(rule));
    }
}

bool WSExclusions::excludes(const LYWindowItem &item) const {
    return std::any_of(rules_.begin(), rules_.end(), [&](const Rule &rule) {
        return rule.bundleID == item.bundleID && ruleExcludes(rule, item.title);
    });
}

bool WSExclusions::ruleExcludes(const Rule &rule, const QString &title) {
    // Comes before the switch, so an empty title excludes whatever match says.
    if (rule.title.isEmpty())
        return true;
    switch (rule.match) {
    case 2:
        return rule.pattern && rule.pattern->isFoundIn(title);
    case 1:
        return title.compare(rule.title, Qt::CaseInsensitive) == 0;
    default:
        return LYLocalizedCaseInsensitiveContains(title, rule.title);
    }
}

bool WSExcluded(const LYWindowItem &item, const QJsonArray &rules) {
    // Compiles the rules anew on each call; for many windows, keep one WSExclusions instead.
    return WSExclusions(rules).excludes(item);
}
