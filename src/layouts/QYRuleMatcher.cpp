#include "layouts/QYRuleMatcher.h"

#include "base/QLNumber.h"
#include "layouts/QYLayoutsDocument.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// A rule's text keys and where they go.
struct TextKey {
    QLatin1StringView key;
    QString Rule::*field;
};
constexpr TextKey textKeys[] = {
    {QLatin1StringView("bundleID"), &Rule::bundleID}, {QLatin1StringView("role"), &Rule::role},
    {QLatin1StringView("subrole"), &Rule::subrole},   {QLatin1StringView("pattern"), &Rule::pattern},
    {QLatin1StringView("document"), &Rule::document}, {QLatin1StringView("identifier"), &Rule::identifier},
    {QLatin1StringView("title"), &Rule::title},
};

// Without compiling its pattern. An application rule needs two keys, found
// by lookup; a legacy rule needs most of them, read in one pass over its
// entries, which costs less than a lookup for each: a layout may hold
// thousands of rules.
Rule parsed(const QJsonObject &record) {
    Rule rule;
    // An application rule is scored by its bundle identifier alone.
    if (QYString(record.value(QLatin1StringView("matchScope"))) == QLatin1String("application")) {
        rule.bundleID = QYString(record.value(QLatin1StringView("bundleID")));
        rule.applicationScope = true;
        return rule;
    }
    for (auto entry = record.constBegin(); entry != record.constEnd(); ++entry) {
        const QString key = entry.key();
        const QJsonValue value = entry.value();
        const auto text = std::find_if(std::begin(textKeys), std::end(textKeys),
                                       [&key](const TextKey &candidate) { return key == candidate.key; });
        if (text != std::end(textKeys))
            rule.*(text->field) = QYString(value);
        else if (key == QLatin1String("exclusive"))
            rule.exclusive = QYFlagIsSet(value);
        else if (key == QLatin1String("width"))
            rule.width = number(value);
        else if (key == QLatin1String("height"))
            rule.height = number(value);
    }
    // Only a pattern, an identifier or a document scores above equal titles.
    if (!rule.identifier.isEmpty() || !rule.document.isEmpty())
        rule.highest = 1;
    else if (rule.pattern.isEmpty())
        rule.highest = 0.90;
    else
        rule.highest = rule.exclusive ? 0.99 : 0.96;
    return rule;
}

static_assert(std::endian::native == std::endian::little, "the unit of a word's lowest bits comes first");

// How many units a and b have in common from their start, among their first
// n; four units are compared at a time.
qsizetype sharedPrefix(const QChar *a, const QChar *b, qsizetype n) {
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t left, right;
        std::memcpy(&left, a + i, sizeof left);
        std::memcpy(&right, b + i, sizeof right);
        if (left != right)
            return i + std::countr_zero(left ^ right) / 16;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many units the n units before aEnd and before bEnd have in common from
// their end.
qsizetype sharedSuffix(const QChar *aEnd, const QChar *bEnd, qsizetype n) {
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t left, right;
        std::memcpy(&left, aEnd - i - 4, sizeof left);
        std::memcpy(&right, bEnd - i - 4, sizeof right);
        if (left != right)
            return i + std::countl_zero(left ^ right) / 16;
    }
    while (i < n && aEnd[-i - 1] == bEnd[-i - 1])
        ++i;
    return i;
}

// Levenshtein distance of text (n units) and a pattern of 1 to 64 units,
// exact while it is at most limit, else some number above limit; equal(unit)
// answers the pattern's units equal to unit, unit j as bit j. Bit j of the
// vectors is the vertical difference (+1, -1) of the pattern's unit j in the
// current column; one step per unit of text (Hyyro's form of Myers's
// algorithm). The last row can fall by at most 1 per column, which bounds the
// answer from below for the early stop.
template <typename Equal>
int bitParallelDistance(const QChar *text, qsizetype n, qsizetype m, const Equal &equal, int limit) {
    const std::uint64_t last = std::uint64_t(1) << (m - 1);
    std::uint64_t plus = ~std::uint64_t(0), minus = 0;
    qsizetype distance = m;
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint64_t same = equal(text[i]);
        const std::uint64_t diagonal = (((same & plus) + plus) ^ plus) | same | minus;
        std::uint64_t up = minus | ~(diagonal | plus);
        std::uint64_t down = diagonal & plus;
        distance += (up & last) ? 1 : 0;
        distance -= (down & last) ? 1 : 0;
        // The first row grows by one per column: distance to the empty pattern.
        up = (up << 1) | 1;
        down <<= 1;
        plus = down | ~(diagonal | up);
        minus = up & diagonal;
        if (distance - (n - 1 - i) > limit)
            return limit + 1;
    }
    return int(distance);
}

// The same by rows of counters, for patterns longer than a word; the rows
// stop once their smallest counter, a lower bound of the distance, exceeds
// limit.
int rowDistance(const QChar *left, qsizetype n, const QChar *right, qsizetype m, int limit) {
    // On the stack for what is left of two titles, else in a buffer this
    // thread reuses.
    constexpr qsizetype stackUnits = 128;
    std::array<int, stackUnits + 1> stackRow;
    int *row = stackRow.data();
    if (m > stackUnits) {
        thread_local std::vector<int> longRow;
        longRow.resize(size_t(m) + 1);
        row = longRow.data();
    }
    for (qsizetype j = 0; j <= m; ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        int diagonal = row[0];
        int before = int(i); // the counter left of the current one
        row[0] = before;
        int smallest = before;
        const QChar unit = left[i - 1];
        for (qsizetype j = 1; j <= m; ++j) {
            const int above = row[j];
            const int counter =
                std::min(std::min(above, before) + 1, diagonal + (unit == right[j - 1] ? 0 : 1));
            diagonal = above;
            row[j] = counter;
            before = counter;
            smallest = std::min(smallest, counter);
        }
        if (smallest > limit)
            return limit + 1;
    }
    return row[m];
}

// Levenshtein distance of the n units at left and the m units at right,
// which differ in their first and in their last unit (when neither is
// empty), exact while it is at most limit, else some number above limit.
int middleDistance(const QChar *left, qsizetype n, const QChar *right, qsizetype m, int limit) {
    if (m > n) {
        std::swap(left, right);
        std::swap(n, m);
    }
    if (m == 0)
        return int(n);
    // The texts differ at both ends: up to two units, each is replaced or
    // inserted; a single unit is found inside the other text or replaced.
    if (n <= 2)
        return int(n);
    if (m == 1)
        return int(n) - (std::find(left + 1, left + n - 1, right[0]) != left + n - 1 ? 1 : 0);
    constexpr qsizetype wordUnits = 64;
    if (m > wordUnits)
        return rowDistance(left, n, right, m, limit);
    const auto equal = [right, m](QChar unit) {
        std::uint64_t same = 0;
        for (qsizetype j = 0; j < m; ++j)
            same |= std::uint64_t(right[j] == unit) << j;
        return same;
    };
    return bitParallelDistance(left, n, m, equal, limit);
}

// Levenshtein distance of a and b, exact while it is at most limit; above it
// the answer is some number above limit. The common prefix and suffix are
// trimmed first (they never change the distance). Texts over the length cap
// are the caller's affair.
int distanceWithin(const QString &a, const QString &b, int limit) {
    const QChar *left = a.constData();
    const QChar *right = b.constData();
    qsizetype n = a.size(), m = b.size();
    const qsizetype prefix = sharedPrefix(left, right, std::min(n, m));
    left += prefix, right += prefix, n -= prefix, m -= prefix;
    const qsizetype suffix = sharedSuffix(left + n, right + m, std::min(n, m));
    return middleDistance(left, n - suffix, right, m - suffix, limit);
}

double similarityForDistance(int distance, qsizetype longer) {
    return 1 - double(distance) / double(longer);
}

// The largest distance whose similarity, computed as similarityForDistance
// does, is not below minimum: the similarity only falls as the distance
// grows. Any distance reaches a minimum of 0 or less.
int largestDistanceReaching(double minimum, qsizetype longer) {
    if (minimum <= 0)
        return int(longer);
    int distance = int(double(longer) * (1 - minimum));
    while (distance < longer && similarityForDistance(distance + 1, longer) >= minimum)
        ++distance;
    while (distance > 0 && similarityForDistance(distance, longer) < minimum)
        --distance;
    return distance;
}

// For each low and each high byte of a unit, the units of a pattern with
// it: unit j as bit j. A unit's equal units are those with both of its
// bytes. Zero between uses.
struct UnitMasks {
    std::array<std::uint64_t, 256> low{}, high{};
};

// The pattern of the window's title being compared on this thread; matching
// one window at a time, a thread needs one.
thread_local UnitMasks windowMasks;

// A window's title as it is compared with the titles of its application's
// rules. Those titles all share some units at their start and at their end;
// as many of those as the window's title shares too, it shares with every
// one of them, so they are set aside once for the window, not for each rule.
// What is left of the window's title, up to a machine word of units, is made
// the pattern of the bit-parallel distance once. The default compares each
// pair whole. One at a time on a thread.
class WindowTitle {
  public:
    WindowTitle() = default;
    WindowTitle(const QString &title, const QString &reference, qsizetype groupPrefix,
                qsizetype groupSuffix) {
        prefix_ = sharedPrefix(title.constData(), reference.constData(), std::min(title.size(), groupPrefix));
        suffix_ = sharedSuffix(title.constData() + title.size(), reference.constData() + reference.size(),
                               std::min(title.size() - prefix_, groupSuffix));
        middle_ = title.constData() + prefix_;
        middleSize_ = title.size() - prefix_ - suffix_;
        constexpr qsizetype wordUnits = 64;
        masked_ = middleSize_ <= wordUnits;
        for (qsizetype j = 0; masked_ && j < middleSize_; ++j) {
            windowMasks.low[middle_[j].unicode() & 0xff] |= std::uint64_t(1) << j;
            windowMasks.high[middle_[j].unicode() >> 8] |= std::uint64_t(1) << j;
        }
    }
    ~WindowTitle() {
        for (qsizetype j = 0; masked_ && j < middleSize_; ++j) {
            windowMasks.low[middle_[j].unicode() & 0xff] = 0;
            windowMasks.high[middle_[j].unicode() >> 8] = 0;
        }
    }
    WindowTitle(const WindowTitle &) = delete;
    WindowTitle &operator=(const WindowTitle &) = delete;

    // Whether a rule's title (of the application, non-empty) is window's.
    bool same(const QString &rule, const QString &window) const {
        if (rule.size() != window.size())
            return false;
        if (!setAside(rule, window))
            return sameUnits(rule, window);
        return sharedPrefix(rule.constData() + prefix_, middle_, middleSize_) == middleSize_;
    }

    // Levenshtein distance of a rule's title and window's (non-empty,
    // within the length cap), exact while it is at most limit, else some
    // number above limit.
    int distance(const QString &rule, const QString &window, int limit) const {
        // The distance is at least the difference of the lengths.
        if (std::abs(rule.size() - window.size()) > limit)
            return limit + 1;
        if (!masked_ || !setAside(rule, window))
            return distanceWithin(rule, window, limit);
        const QChar *text = rule.constData() + prefix_;
        const qsizetype n = rule.size() - prefix_ - suffix_;
        const qsizetype longer = std::max(n, middleSize_);
        const auto equal = [](QChar unit) {
            return windowMasks.low[unit.unicode() & 0xff] & windowMasks.high[unit.unicode() >> 8];
        };
        // No more units match than the rule's units found anywhere in the
        // window's, and each unit not matched costs an edit: the distance is
        // at least the longer length less those, and at most the longer
        // length.
        qsizetype found = 0;
        for (qsizetype i = 0; i < n; ++i)
            found += equal(text[i]) ? 1 : 0;
        if (found == 0)
            return int(longer);
        if (longer - found > limit)
            return limit + 1;
        return bitParallelDistance(text, n, middleSize_, equal, limit);
    }

    // largestDistanceReaching, kept for the next rule: most of a window's
    // rules ask for the same similarity of titles as long.
    int limit(double minimum, qsizetype longer) const {
        if (minimum != limitMinimum_ || longer != limitLonger_) {
            limitMinimum_ = minimum;
            limitLonger_ = longer;
            limit_ = largestDistanceReaching(minimum, longer);
        }
        return limit_;
    }

  private:
    // Whether the window's title was set up and what it shares leaves both
    // titles whole between.
    bool setAside(const QString &rule, const QString &window) const {
        return middle_ && prefix_ + suffix_ <= std::min(rule.size(), window.size());
    }
    static bool sameUnits(const QString &a, const QString &b) {
        return sharedPrefix(a.constData(), b.constData(), a.size()) == a.size();
    }

    qsizetype prefix_ = 0, suffix_ = 0;
    const QChar *middle_ = nullptr;
    qsizetype middleSize_ = 0;
    bool masked_ = false;
    mutable double limitMinimum_ = 0;
    mutable qsizetype limitLonger_ = 0; // no title is this short
    mutable int limit_ = 0;
};

// Title similarity of two non-empty titles when it reaches minimum, else
// nothing; a distance that cannot reach it is not computed to its end.
std::optional<double> similarityReaching(const QString &rule, const QString &window, const WindowTitle &title,
                                         double minimum) {
    const qsizetype longer = std::max(rule.size(), window.size());
    const int limit = title.limit(minimum, longer);
    const bool overCap = rule.size() > distanceLimit || window.size() > distanceLimit;
    const int distance = overCap ? int(longer) : title.distance(rule, window, limit);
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

// QString's == without its general comparison: only equality is asked,
// several times for every pair of rule and window, of short texts for which
// a call of memcmp costs more than the comparison.
bool sameText(const QString &a, const QString &b) {
    return a.size() == b.size() && sharedPrefix(a.constData(), b.constData(), a.size()) == a.size();
}

bool bothSetAndDiffer(const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && !sameText(a, b);
}

// A score from title similarity: 0.72 + 0.15 x similarity + 0.02 x size
// similarity, for similarities from 0.80.
constexpr double titleBase = 0.72, titleWeight = 0.15, sizeWeight = 0.02, leastSimilarity = 0.80;

// The least similarity whose title score may reach floor, a little lower than
// exact so that rounding never leaves out one that does.
double similarityFor(double floor, double sizeSimilarity) {
    return std::max(leastSimilarity, (floor - titleBase - sizeWeight * sizeSimilarity) / titleWeight - 1e-9);
}

// The score of a rule whose identifier is the window's, without documents
// to compare: 0.90 + 0.05 x title similarity + 0.03 x size similarity; a
// score that would be below floor may be answered 0 without computing it.
double identifiedScore(const Rule &rule, const LiveWindowRecord &window, const WindowTitle &title,
                       double floor) {
    const double size = sizeSimilarity(rule, window);
    double similarity = 0; // when a title is empty
    if (!rule.title.isEmpty() && !window.title.isEmpty()) {
        const double needed = (floor - 0.90 - 0.03 * size) / 0.05 - 1e-9;
        if (needed > 1)
            return 0;
        const std::optional<double> reaching = similarityReaching(rule.title, window.title, title, needed);
        if (!reaching)
            return 0;
        similarity = *reaching;
    }
    return 0.90 + 0.05 * similarity + 0.03 * size;
}

// The rule's score for window, whose title is set up for its application's
// rules; a score that would be below floor may be answered 0 without
// computing it.
double scoreLegacy(const Rule &rule, const LiveWindowRecord &window, const WindowTitle &title, double floor) {
    const bool sameRole = sameText(rule.role, window.role);
    if ((!sameRole && !rule.role.isEmpty() && !window.role.isEmpty()) ||
        bothSetAndDiffer(rule.subrole, window.subrole))
        return 0;

    if (!rule.pattern.isEmpty()) {
        const bool found = rule.compiled && rule.compiled->mayBeFoundIn(window.title) &&
                           rule.compiled->isFoundIn(window.title);
        if (rule.exclusive)
            return found ? 0.99 : 0;
        if (found)
            return 0.96;
    }

    if (bothSetAndDiffer(rule.document, window.document))
        return 0;
    const bool documentsEqual = !rule.document.isEmpty() && sameText(rule.document, window.document);

    if (!rule.identifier.isEmpty() && sameText(rule.identifier, window.identifier)) {
        if (documentsEqual)
            return 1;
        return identifiedScore(rule, window, title, floor);
    }
    if (documentsEqual)
        return 0.97;

    if (bothSetAndDiffer(rule.identifier, window.identifier))
        return 0;
    if (rule.role.isEmpty() || !sameRole)
        return 0;
    if (rule.title.isEmpty() || window.title.isEmpty())
        return 0;
    if (title.same(rule.title, window.title))
        return 0.90;
    if (std::min(rule.title.size(), window.title.size()) < 6)
        return 0;
    const double size = sizeSimilarity(rule, window);
    const double needed = similarityFor(floor, size);
    if (needed > 1)
        return 0;
    const std::optional<double> similarity = similarityReaching(rule.title, window.title, title, needed);
    if (!similarity)
        return 0;
    return titleBase + titleWeight * *similarity + sizeWeight * size;
}

// The score of a rule whose bundle identifier is the window's.
double scoreOwnRule(const Rule &rule, const LiveWindowRecord &window, const WindowTitle &title,
                    double floor) {
    if (rule.applicationScope)
        return isStandardWindow(window) ? 1 : 0;
    return scoreLegacy(rule, window, title, floor);
}

double scoreRule(const Rule &rule, const LiveWindowRecord &window) {
    if (rule.bundleID.isEmpty() || rule.bundleID != window.bundleID)
        return 0;
    return scoreOwnRule(rule, window, WindowTitle(), 0);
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
            byBundle_[rule.bundleID].add(rule, rules_.size());
        rules_.push_back(std::move(rule));
    }
}

size_t QYRuleMatcher::BundleIDHash::operator()(const QString &bundleID) const noexcept {
    std::uint64_t hash = 14695981039346656037u;
    for (const QChar unit : bundleID)
        hash = (hash ^ unit.unicode()) * 1099511628211u;
    return size_t(hash);
}

void QYRuleMatcher::Bundle::add(const Rule &rule, size_t index) {
    rules.push_back(index);
    if (rule.applicationScope || rule.title.isEmpty())
        return;
    const QString &title = rule.title;
    if (titleReference.isEmpty()) {
        titleReference = title;
        titlePrefix = titleSuffix = title.size();
        return;
    }
    titlePrefix =
        sharedPrefix(titleReference.constData(), title.constData(), std::min(titlePrefix, title.size()));
    titleSuffix = sharedSuffix(titleReference.constData() + titleReference.size(),
                               title.constData() + title.size(), std::min(titleSuffix, title.size()));
}

std::optional<qsizetype> QYRuleMatcher::bestRuleIndex(const LiveWindowRecord &window) const {
    std::optional<qsizetype> best;
    double bestScore = chooseAbove;
    bool tie = false;
    // A rule of another application scores 0, which never beats the
    // threshold nor ties a best above it: only the window's own are scored.
    const auto own = byBundle_.find(window.bundleID);
    if (own == byBundle_.cend())
        return std::nullopt;
    // Without titled rules there is nothing to set aside.
    std::optional<WindowTitle> title;
    const Bundle &bundle = own->second;
    if (bundle.titleReference.isEmpty())
        title.emplace();
    else
        title.emplace(window.title, bundle.titleReference, bundle.titlePrefix, bundle.titleSuffix);
    for (const size_t index : bundle.rules) {
        // Below this a score neither beats the best nor ties it.
        const double floor = bestScore - sameScore;
        const Rule &rule = rules_[index];
        if (rule.highest + 1e-9 < floor)
            continue;
        const double score = scoreOwnRule(rule, window, *title, floor);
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
