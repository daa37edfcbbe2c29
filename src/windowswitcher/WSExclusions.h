#pragma once

#include "base/QYRegex.h"

#include <QJsonArray>
#include <QString>
#include <optional>
#include <vector>

struct LYWindowItem;

// The exclusion rules of the window switcher's settings, ready to test many
// windows: patterns are compiled once. A rule applies to the windows of the
// application whose bundle identifier it names; an empty title excludes every
// such window, otherwise the title is found in the window's title (match 0,
// ignoring case by the user's locale), equals it ignoring case (1), or is a
// regular expression found in it ignoring case (2). The first rule that
// excludes decides. A pattern that does not compile, or runs out of work on a
// title, excludes nothing.
class WSExclusions {
  public:
    explicit WSExclusions(const QJsonArray &rules);

    bool excludes(const LYWindowItem &item) const;

  private:
    struct Rule {
        QString bundleID;
        QString title;
        int match = 0;
        std::optional<QYRegex> pattern; // match 2 with a title
    };

    static bool ruleExcludes(const Rule &rule, const QString &title);

    std::vector<Rule> rules_;
};

// Whether rules (an "exclusions" array of a valid document) keep item out of
// the switcher.
bool WSExcluded(const LYWindowItem &item, const QJsonArray &rules);
