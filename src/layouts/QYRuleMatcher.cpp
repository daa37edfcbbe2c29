#include "layouts/QYRuleMatcher.h"

#include "base/QLNumber.h"
#include "layouts/QYLayoutsDocument.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

using Rule = QYRuleMatcher::Rule;

constexpr double chooseAbove = 0.82;
constexpr double sameScore = 0.00001;
constexpr qsizetype distanceLimit = 2048;

bool isStandardWindow(const LiveWindowRecord &window) {
    return window.role == QLatin1String("AXWindow") &&
           (window.subrole.isEmpty() || window.subrole == QLatin1String("AXStandardWindow"));
}

double number(const QJsonValue &value) {
    return QLNumber(value) ? value.toDouble() : 0;
}

// Without compiling its pattern.
Rule parsed(const QJsonObject &record) {
    Rule rule;
    rule.bundleID = QYString(record.value("bundleID"));
    rule.applicationScope = QYString(record.value("matchScope")) == QLatin1String("application");
    rule.role = QYString(record.value("role"));
    rule.subrole = QYString(record.value("subrole"));
    rule.pattern = QYString(record.value("pattern"));
    rule.exclusive = QYFlagIsSet(record.value("exclusive"));
    rule.document = QYString(record.value("document"));
    rule.identifier = QYString(record.value("identifier"));
    rule.title = QYString(record.value("title"));
    rule.width = number(record.value("width"));
    rule.height = number(record.value("height"));
    return rule;
}

// Title similarity; 0 for two empty titles.
double titleSimilarity(const QString &a, const QString &b) {
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0)
        return 0;
    return 1 - double(QYRuleMatcher::editDistance(a, b)) / double(longer);
}

double sizeSimilarity(const Rule &rule, const LiveWindowRecord &window) {
    const auto part = [](double saved, double live) {
        return std::abs(saved - live) / std::max({saved, live, 1.0});
    };
    return std::max(0.0, 1 - 0.5 * (part(rule.width, window.width) + part(rule.height, window.height)));
}

bool bothSetAndDiffer(const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

double scoreLegacy(const Rule &rule, const LiveWindowRecord &window) {
    if (bothSetAndDiffer(rule.role, window.role) || bothSetAndDiffer(rule.subrole, window.subrole))
        return 0;

    if (!rule.pattern.isEmpty()) {
        const bool found = rule.compiled && rule.compiled->isFoundIn(window.title);
        if (rule.exclusive)
            return found ? 0.99 : 0;
        if (found)
            return 0.96;
    }

    if (bothSetAndDiffer(rule.document, window.document))
        return 0;
    const bool documentsEqual = !rule.document.isEmpty() && rule.document == window.document;

    if (!rule.identifier.isEmpty() && rule.identifier == window.identifier) {
        if (documentsEqual)
            return 1;
        return 0.90 + 0.05 * titleSimilarity(rule.title, window.title) + 0.03 * sizeSimilarity(rule, window);
    }
    if (documentsEqual)
        return 0.97;

    if (bothSetAndDiffer(rule.identifier, window.identifier))
        return 0;
    if (rule.role.isEmpty() || rule.role != window.role)
        return 0;
    if (rule.title.isEmpty() || window.title.isEmpty())
        return 0;
    if (rule.title == window.title)
        return 0.90;
    const double similarity = titleSimilarity(rule.title, window.title);
    if (similarity < 0.80 || std::min(rule.title.size(), window.title.size()) < 6)
        return 0;
    return 0.72 + 0.15 * similarity + 0.02 * sizeSimilarity(rule, window);
}

double scoreRule(const Rule &rule, const LiveWindowRecord &window) {
    if (rule.bundleID.isEmpty() || rule.bundleID != window.bundleID)
        return 0;
    if (rule.applicationScope)
        return isStandardWindow(window) ? 1 : 0;
    return scoreLegacy(rule, window);
}

std::optional<QYRegex> compile(const QString &pattern) {
    return pattern.isEmpty() ? std::nullopt : QYRegex::compile(pattern, nullptr);
}

} // namespace

QString QYString(const QJsonValue &value) {
    return value.isString() ? value.toString() : QString();
}

QYRuleMatcher::QYRuleMatcher(const QJsonArray &rules) : records_(rules) {
    QHash<QString, std::optional<QYRegex>> compiled;
    rules_.reserve(size_t(rules.size()));
    for (const QJsonValue &value : rules) {
        Rule rule = parsed(value.toObject());
        if (!rule.pattern.isEmpty()) {
            auto found = compiled.find(rule.pattern);
            if (found == compiled.end())
                found = compiled.insert(rule.pattern, compile(rule.pattern));
            rule.compiled = *found;
        }
        rules_.push_back(std::move(rule));
    }
}

std::optional<qsizetype> QYRuleMatcher::bestRuleIndex(const LiveWindowRecord &window) const {
    std::optional<qsizetype> best;
    double bestScore = chooseAbove;
    bool tie = false;
    for (size_t index = 0; index < rules_.size(); ++index) {
        const double score = scoreRule(rules_[index], window);
        if (score > bestScore + sameScore) {
            best = qsizetype(index);
            bestScore = score;
            tie = false;
        } else if (best && std::abs(score - bestScore) < sameScore) {
            tie = true;
        }
    }
    return tie ? std::nullopt : best;
}

QJsonArray QYRuleMatcher::plan(const QList<LiveWindowRecord> &windows) const {
    QJsonArray plan;
    for (const LiveWindowRecord &window : windows) {
        const std::optional<qsizetype> index = bestRuleIndex(window);
        plan.append(index ? records_.at(*index) : QJsonValue(QJsonValue::Null));
    }
    return plan;
}

double QYRuleMatcher::score(const QJsonObject &rule, const LiveWindowRecord &window) {
    Rule parsedRule = parsed(rule);
    parsedRule.compiled = compile(parsedRule.pattern);
    return scoreRule(parsedRule, window);
}

bool QYRuleMatcher::titleMatchesPattern(const QString &title, const QString &pattern, LYError *error) {
    if (pattern.isEmpty())
        return false;
    const std::optional<QYRegex> compiled = QYRegex::compile(pattern, error);
    return compiled && compiled->isFoundIn(title);
}

int QYRuleMatcher::editDistance(const QString &a, const QString &b) {
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    if (n > distanceLimit || m > distanceLimit)
        return int(std::max(n, m));
    std::vector<int> previous(size_t(m) + 1);
    std::vector<int> current(size_t(m) + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        const QChar left = a.at(i - 1);
        for (qsizetype j = 1; j <= m; ++j) {
            const int substitution = previous[size_t(j - 1)] + (left == b.at(j - 1) ? 0 : 1);
            current[size_t(j)] =
                std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[size_t(m)];
}
