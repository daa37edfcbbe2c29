#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

// Keys of the app bar's entries, handed out page by page. Entries are
// AppBarEntry objects {"bundleID", "name", "path", "key"}; modes 0 and 1 add
// "assignedKey". Qt's JSON containers are values, so every result is already
// a deep copy that shares nothing the caller could change.

constexpr qsizetype LYAppBarPageSize = 20;

// A copy of entries with "assignedKey" set, separately for each page of 20: a
// fixed key from overrides (bundle identifier -> key) wins on its page, the
// others take the remaining keys of LYKeyOrder in order.
QJsonArray LYAssignKeys(const QJsonArray &entries, const QJsonObject &overrides);
// The fixed keys of overrides: its text values by bundle identifier.
QHash<QString, QString> LYFixedKeys(const QJsonObject &overrides);
// The same keys for entries in order, given each entry's fixed key (none
// where null).
QStringList LYAssignedKeys(const std::vector<const QString *> &fixed);

// The entries of page (a negative page reads as 0): at most 20.
QJsonArray LYPageEntries(const QJsonArray &candidates, qint64 page);

// Pages needed for count entries.
qint64 LYPageCount(qsizetype count);

// The key shown for entry at index within its page: the stored "key" in the
// custom mode, else "assignedKey", else the key of LYKeyOrder at index.
QString LYKeyForEntry(const QJsonObject &entry, qsizetype index, int mode);
