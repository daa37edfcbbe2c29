#pragma once

#include "base/LYPropertyList.h"

#include <QByteArray>
#include <QVariantMap>
#include <optional>
#include <string_view>

// Property-list trees as Qt values and back, with their types kept: bool,
// qint64, double, QString, QByteArray (data), QDateTime (UTC), QVariantList,
// QVariantMap.

// The root's values when it is a dictionary; nothing for any other root, or a
// tree that nests deeper than LYPropertyListMaxDepth.
std::optional<QVariantMap> LYPropertyListDictionaryValues(plist_t root);

// The tree of a dictionary of the types above; null when a value has another type.
LYPropertyListTree LYPropertyListOfDictionary(const QVariantMap &dictionary);

inline LYPropertyListTree LYParsePropertyList(const QByteArray &bytes,
                                              LYPropertyListFormat format = LYPropertyListFormat::BinaryOrXml,
                                              LYPropertyListRefusal *refusal = nullptr) {
    return LYParsePropertyList(std::string_view(bytes.constData(), size_t(bytes.size())), format, refusal);
}
