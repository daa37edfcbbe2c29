#include "platform/host/LYPropertyListFile.h"

#include "base/LYJsonFile.h"

#include <QDateTime>
#include <QVariantList>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>

namespace {

// Seconds between 1970 and the property-list reference date 2001-01-01.
constexpr qint64 LYReferenceDateOffset = 978307200;

QVariant toVariant(plist_t node);

QVariantMap toMap(plist_t node) {
    QVariantMap map;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!key)
            break;
        map.insert(QString::fromUtf8(key), toVariant(value));
        free(key);
    }
    free(iterator);
    return map;
}

QVariant toVariant(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Property-list integers are signed 64-bit; this version keeps them unsigned.
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char *value = nullptr;
        plist_get_string_val(node, &value);
        const QString text = QString::fromUtf8(value);
        free(value);
        return text;
    }
    case PLIST_DATA: {
        char *value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        const QByteArray data(value, qsizetype(length));
        free(value);
        return data;
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QDateTime::fromMSecsSinceEpoch((LYReferenceDateOffset + seconds) * 1000 + microseconds / 1000,
                                              Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT:
        return toMap(node);
    default:
        return {};
    }
}

} // namespace

std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes) {
    QByteArray bytes;
    QString message;
    if (LYReadBoundedFile(path, maxBytes, &bytes, &message) != LYReadStatus::Read)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    return toMap(root);
}
