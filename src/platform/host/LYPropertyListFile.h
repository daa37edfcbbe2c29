#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// A property-list file (binary or XML) whose top level is a dictionary, read
// with its value types kept (LYPropertyListValues). A missing, oversized,
// unparsable or non-dictionary file gives nothing, and so does one that nests
// deeper than LYPropertyListMaxDepth or is otherwise refused by
// LYParsePropertyList.
std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes);

// The same reading for bytes already in memory; on failure *refusal (when
// given) says why, in the interface's language.
std::optional<QVariantMap> LYPropertyListDictionary(const QByteArray &bytes, QString *refusal = nullptr);
