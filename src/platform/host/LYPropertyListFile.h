#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// A property-list file (binary or XML) whose top level is a dictionary, read
// with its value types kept: bool, qint64, double, QString, QByteArray (data),
// QDateTime (UTC), QVariantList, QVariantMap. A missing, oversized, unparsable
// or non-dictionary file gives nothing, and so does one that nests deeper than
// LYPropertyListMaxDepth or is otherwise refused by LYParsePropertyList.
std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes);

// The same read for a file that another process of this user writes: a
// symbolic link at path, or a file not owned by the effective user, gives
// nothing too.
std::optional<QVariantMap> LYReadOwnPropertyListDictionary(const QString &path, qint64 maxBytes);

// The reading of both for bytes already in memory.
std::optional<QVariantMap> LYPropertyListDictionary(const QByteArray &bytes);

// Writes dictionary as a binary property list (version 1.0 format): to a
// temporary file created 0600 beside path, renamed over path, so the file is
// never readable by others and never seen half written. Values of the types
// the reader gives; any other type fails the write. False with *message on
// failure, the old file unchanged.
bool LYWriteBinaryPropertyList(const QString &path, const QVariantMap &dictionary, QString *message);
