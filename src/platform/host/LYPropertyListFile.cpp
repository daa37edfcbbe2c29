#include "platform/host/LYPropertyListFile.h"

#include "base/LYJsonFile.h"
#include "base/LYPropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <cstdlib>

namespace {

// Seconds between 1970 and the property-list reference date 2001-01-01.
constexpr qint64 LYReferenceDateOffset = 978307200;

// Nodes to values. The parser has bounded the depth already; the walk keeps
// its own bound, so no tree handed to it can take it deeper.
class Converter {
  public:
    std::optional<QVariantMap> dictionary(plist_t root) {
        const QVariant value = convert(root);
        if (!sound_ || value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return value.toMap();
    }

  private:
    QVariant convert(plist_t node) {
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
            return QDateTime::fromMSecsSinceEpoch(
                (LYReferenceDateOffset + seconds) * 1000 + microseconds / 1000, Qt::UTC);
        }
        case PLIST_ARRAY:
        case PLIST_DICT:
            return container(node);
        default:
            return {};
        }
    }

    QVariant container(plist_t node) {
        if (++depth_ > LYPropertyListMaxDepth)
            sound_ = false;
        QVariant value;
        if (sound_)
            value = plist_get_node_type(node) == PLIST_DICT ? QVariant(map(node)) : QVariant(list(node));
        --depth_;
        return value;
    }

    QVariantList list(plist_t node) {
        QVariantList list;
        for (uint32_t i = 0, count = plist_array_get_size(node); i < count && sound_; ++i)
            list.append(convert(plist_array_get_item(node, i)));
        return list;
    }

    QVariantMap map(plist_t node) {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (sound_) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), convert(value));
            free(key);
        }
        free(iterator);
        return map;
    }

    int depth_ = 0;
    bool sound_ = true;
};

} // namespace

std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes) {
    QByteArray bytes;
    QString message;
    if (LYReadBoundedFile(path, maxBytes, &bytes, &message) != LYReadStatus::Read)
        return std::nullopt;
    return LYPropertyListDictionary(bytes);
}

std::optional<QVariantMap> LYPropertyListDictionary(const QByteArray &bytes) {
    const LYPropertyListTree root = LYParsePropertyList(bytes);
    if (!root)
        return std::nullopt;
    return Converter().dictionary(root.get());
}
