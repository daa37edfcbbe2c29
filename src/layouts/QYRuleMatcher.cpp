#include "layouts/QYRuleMatcher.h"

#include "base/QLNumber.h"
#include "layouts/QYLayoutsDocument.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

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

// Without compiling its pattern. The keys are Latin-1, as the document
// stores them, which is the quickest lookup: a layout may hold thousands of
// rules.
Rule parsed(const QJsonObject &record) {
    constexpr QLatin1StringView bundleID("bundleID"), matchScope("matchScope"), role("role"),
        subrole("subrole"), pattern("pattern"), exclusive("exclusive"), document("document"),
        identifier("identifier"), title("title"), width("width"), height("height");
    Rule rule;
    rule.bundleID = QYString(record.value(bundleID));
    rule.applicationScope = QYString(record.value(matchScope)) == QLatin1String("application");
    // An application rule is scored by its bundle identifier alone.
    if (rule.applicationScope)
        return rule;
    rule.role = QYString(record.value(role));
    rule.subrole = QYString(record.value(subrole));
    rule.pattern = QYString(record.value(pattern));
    rule.exclusive = QYFlagIsSet(record.value(exclusive));
    rule.document = QYString(record.value(document));
    rule.identifier = QYString(record.value(identifier));
    rule.title = QYString(record.value(title));
    rule.width = number(record.value(width));
    rule.height = number(record.value(height));
    return rule;
}

// Levenshtein distance of a and b, exact while it is at most limit; above it
// the answer is some number above limit. The common prefix and suffix are
// trimmed first (they never change the distance), and the rows stop once
// their smallest counter, a lower bound of the distance, exceeds limit.
// Texts over the length cap are the caller's affair.
int distanceWithin(const QString &a, const QString &b, int limit) {
    const QChar *left = a.constData();
    const QChar *right = b.constData();
    qsizetype n = a.size(), m = b.size();
    while (n > 0 && m > 0 && *left == *right)
        ++left, ++right, --n, --m;
    while (n > 0 && m > 0 && left[n - 1] == right[m - 1])
        --n, --m;
    if (m > n) {
        std::swap(left, right);
        std::swap(n, m);
    }
    if (m == 0)
        return int(n);
    if (n - m > limit)
        return limit + 1;
    // One row of counters over the shorter text, reused by every comparison
    // this thread makes.
    thread_local std::vector<int> row;
    row.resize(size_t(m) + 1);
    for (qsizetype j = 0; j <= m; ++j)
        row[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        int smallest = int(i);
        const QChar unit = left[i - 1];
        for (qsizetype j = 1; j <= m; ++j) {
            const int above = row[size_t(j)];
            const int counter =
                std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (unit == right[j - 1] ? 0 : 1)});
            diagonal = above;
            row[size_t(j)] = counter;
            smallest = std::min(smallest, counter);
        }
        if (smallest > limit)
            return limit + 1;
    }
    return row[size_t(m)];
}

double similarityForDistance(int distance, qsizetype longer) {
    return 1 - double(distance) / double(longer);
}

// Title similarity; 0 for two empty titles.
double titleSimilarity(const QString &a, const QString &b) {
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0)
        return 0;
    return similarityForDistance(QYRuleMatcher::editDistance(a, b), longer);
}

// The largest distance whose similarity, computed as titleSimilarity does,
// is not below minimum: the similarity only falls as the distance grows.
int largestDistanceReaching(double minimum, qsizetype longer) {
    int distance = int(double(longer) * (1 - minimum));
    while (distance < longer && similarityForDistance(distance + 1, longer) >= minimum)
        ++distance;
    while (distance > 0 && similarityForDistance(distance, longer) < minimum)
        --distance;
    return distance;
}

// Title similarity of two non-empty titles when it reaches minimum, else
// nothing; a distance that cannot reach it is not computed to its end.
std::optional<double> similarityReaching(const QString &a, const QString &b, double minimum) {
    const qsizetype longer = std::max(a.size(), b.size());
    const int limit = largestDistanceReaching(minimum, longer);
    const bool overCap = a.size() > distanceLimit || b.size() > distanceLimit;
    const int distance = overCap ? int(longer) : distanceWithin(a, b, limit);
    if (distance > limit)
        return std::nullopt;
    return similarityForDistance(distance, longer);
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
    if (std::min(rule.title.size(), window.title.size()) < 6)
        return 0;
    const std::optional<double> similarity = similarityReaching(rule.title, window.title, 0.80);
    if (!similarity)
        return 0;
    return 0.72 + 0.15 * *similarity + 0.02 * sizeSimilarity(rule, window);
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
        if (!rule.bundleID.isEmpty())
            byBundle_[rule.bundleID].push_back(rules_.size());
        rules_.push_back(std::move(rule));
    }
}

std::optional<qsizetype> QYRuleMatcher::bestRuleIndex(const LiveWindowRecord &window) const {
    std::optional<qsizetype> best;
    double bestScore = chooseAbove;
    bool tie = false;
    // A rule of another application scores 0, which never beats the
    // threshold nor ties a best above it: only the window's own are scored.
    const auto own = byBundle_.constFind(window.bundleID);
    if (own == byBundle_.cend())
        return std::nullopt;
    for (const size_t index : *own) {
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
    return distanceWithin(a, b, std::numeric_limits<int>::max() - 1);
}
