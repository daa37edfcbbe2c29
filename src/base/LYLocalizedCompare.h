#pragma once

#include <QString>

// Compares two names as the file manager orders them: by the process
// locale's collation, case-insensitive, digits by value ("b9" before "B10").
// Answers <0, 0 or >0. Any thread.
int LYLocalizedStandardCompare(const QString &a, const QString &b);

// Whether text contains part, ignoring case by the process locale's rules
// (so a Turkish locale pairs "İ" with "i"). An empty part is found nowhere.
// Any thread.
bool LYLocalizedCaseInsensitiveContains(const QString &text, const QString &part);
