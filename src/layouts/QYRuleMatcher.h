#pragma once

#include "base/LYError.h"
#include "base/QYRegex.h"
#include "layouts/LiveWindowRecord.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

// The value when it is text, else the empty text: a rule's text keys count only
// when they hold text.
QString QYString(const QJsonValue &value);

// Pairs live windows with the rules of one layout. A window is given a rule
// only when that rule scores above the threshold and no other rule scores the
// same for the best place. Application rules take every standard window of
// their application; legacy rules pick single windows by pattern, identifier,
// document and title. Pure; an object may be used from any thread.
class QYRuleMatcher {
  public:
    // Compiles each distinct pattern of the rules once, so matching many
    // windows does not recompile them.
    explicit QYRuleMatcher(const QJsonArray &rules);

    // The index (into the rules) of the rule chosen for window, or nothing.
    std::optional<qsizetype> bestRuleIndex(const LiveWindowRecord &window) const;
    // One entry per window in order: its rule, or null when none was chosen.
    QJsonArray plan(const QList<LiveWindowRecord> &windows) const;
    // The rules it was made from.
    const QJsonArray &rules() const { return records_; }

    // Between 0 and 1: how surely rule describes window.
    static double score(const QJsonObject &rule, const LiveWindowRecord &window);
    // Whether the pattern is found anywhere in title; an empty pattern never
    // matches, and one that does not compile reports the compiler's error.
    static bool titleMatchesPattern(const QString &title, const QString &pattern, LYError *error);
    // Levenshtein distance over UTF-16 code units; texts longer than 2048
    // units answer the longer length without computing.
    static int editDistance(const QString &a, const QString &b);

    // A rule's keys as matching reads them, taken out of the document once;
    // an application rule keeps only its bundle identifier and scope.
    struct Rule {
        QString bundleID, role, subrole, pattern, document, identifier, title;
        bool applicationScope = false;
        bool exclusive = false;
        double width = 0, height = 0;
        double highest = 1;              // the highest score it can give any window
        std::optional<QYRegex> compiled; // empty when there is no pattern or it does not compile
    };

  private:
    // The rules of one bundle identifier, and what the titles of its legacy
    // rules all have in common: how many units at their start and at their
    // end, and one of those titles. A window's title is compared with those
    // ends once, not with each rule's.
    struct Bundle {
        std::vector<size_t> rules; // indexes, in list order
        QString titleReference;
        qsizetype titlePrefix = 0, titleSuffix = 0;

        void add(const Rule &rule, size_t index);
    };

    // Bundle identifiers are short, and one is looked up for every window:
    // FNV-1a over their units costs less than QHash's seeded hash.
    struct BundleIDHash {
        size_t operator()(const QString &bundleID) const noexcept;
    };

    std::vector<Rule> rules_;
    std::unordered_map<QString, Bundle, BundleIDHash> byBundle_;
    QJsonArray records_;
};
