#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// A property-list file (binary or XML) whose top level is a dictionary, read
// with its value types kept: bool, qint64, double, QString, QByteArray (data),
// QDateTime (UTC), QVariantList, QVariantMap. A missing, oversized, unparsable
// or non-dictionary file gives nothing.
std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes);
