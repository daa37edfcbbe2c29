#pragma once

#include <QByteArray>
#include <QString>

// Compares two names as the file manager orders them: by the process
// locale's collation, case-insensitive, digits by value ("b9" before "B10").
// Answers <0, 0 or >0. Any thread.
int LYLocalizedStandardCompare(const QString &a, const QString &b);

// Whether text contains part, ignoring case by the process locale's rules
// (so a Turkish locale pairs "İ" with "i"). An empty part is found nowhere.
// Any thread.
bool LYLocalizedCaseInsensitiveContains(const QString &text, const QString &part);

// A name's place in that order, computed once for sorting many names: two
// keys compare exactly as LYLocalizedStandardCompare compares their names,
// mostly by comparing bytes. Any thread.
class LYStandardSortKey {
  public:
    explicit LYStandardSortKey(const QString &name);

    // <0, 0 or >0.
    int compare(const LYStandardSortKey &other) const;

  private:
    QString name_;
    // The collator's sort key, whose byte order is its order; empty when the
    // collator cannot make one (the comparison of the names decides then).
    QByteArray collation_;
};
