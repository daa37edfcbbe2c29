#pragma once

#include "base/LYError.h"

#include <QString>
#include <memory>
#include <optional>

// A regular expression in the syntax stored rules were written in (ICU's,
// default options), compiled once and matched with bounded work: a pattern
// that backtracks badly, or a very long title, ends in a time-out error
// instead of stalling the caller. The limit counts the matcher's steps, not
// the clock, so the outcome does not depend on the machine. Usable on any
// thread; one object may be matched from several threads at once.
class QYRegex {
  public:
    // The compiler's own error (domain "icu.regex", the ICU error code, its
    // name and the offset) when the pattern does not compile. Case-insensitive
    // matching folds case by Unicode's rules.
    static std::optional<QYRegex> compile(const QString &pattern, LYError *error,
                                          Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

    // True when the expression is found anywhere in text. A matcher that runs
    // out of work counts as no match and reports U_REGEX_TIME_OUT.
    bool isFoundIn(const QString &text, LYError *error = nullptr) const;
    // False when no match can be in text: every match holds the literal text
    // the pattern starts with, and text lacks it. True says nothing; a
    // search decides. Far cheaper than a search, for sorting out titles.
    bool mayBeFoundIn(const QString &text) const;

    struct Impl;

  private:
    explicit QYRegex(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
};
