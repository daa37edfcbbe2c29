/*
 * Converts between libplist trees and Qt values. Reading goes through Converter, which recurses
 * through convert and container and gives up on the whole tree once it is too deep. Writing goes
 * through toNode and toDictionaryNode, which call each other and fail as a whole when a value has
 * no matching node type. Integers and dates need care in both directions, because the library's
 * form differs from Qt's.
 */
#include "base/LYPropertyListValues.h"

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
        // Once the bound is passed the map is incomplete, so it is dropped rather than returned in
        // part.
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
            // The cast restores the sign: a stored 2^64 - 1 comes back as -1.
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
            // libplist hands over a copy that the caller must free, so the text is converted
            // before the release. The data case below does the same.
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
            // The offset makes the sum 64-bit before the multiplication. Zero seconds gives
            // 2001-01-01 00:00 UTC, and anything finer than a millisecond is lost.
            return QDateTime::fromMSecsSinceEpoch(
                (LYReferenceDateOffset + seconds) * 1000 + microseconds / 1000, Qt::UTC);
        }
        case PLIST_ARRAY:
        case PLIST_DICT:
            return container(node);
        // Other node types become an invalid QVariant, which keeps its place in the list or map
        // and does not fail the conversion.
        default:
            return {};
        }
    }

    QVariant container(plist_t node) {
        // The flag is never set back, so the loops in list() and map() stop and every level above
        // returns early.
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
            // A null key marks the end of the dictionary. Each key is the caller's to free, while
            // the value still belongs to the tree.
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), convert(value));
            free(key);
        }
        // The iterator is a separate allocation that freeing the tree would not release.
        free(iterator);
        return map;
    }

    int depth_ = 0;
    bool sound_ = true;
};

plist_t toNode(const QVariant &value);

// The owning pointer frees the half-built dictionary if a value fails. Each item passes to the
// dictionary when it is set, and release() hands the finished node to the caller.
plist_t toDictionaryNode(const QVariantMap &map) {
    LYPropertyListTree dictionary(plist_new_dict());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        plist_t item = toNode(it.value());
        if (!item)
            return nullptr;
        plist_dict_set_item(dictionary.get(), it.key().toUtf8().constData(), item);
    }
    return dictionary.release();
}

plist_t toNode(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // This version of the library keeps integers unsigned; the reader turns them back.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 milliseconds = value.toDateTime().toMSecsSinceEpoch() - LYReferenceDateOffset * 1000;
        // Rounds down, so that the remainder is never negative. For -1500 ms this gives -2 seconds
        // and 500000 microseconds, where plain division would give -1 and -500000.
        const qint64 seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
        return plist_new_date(int32_t(seconds), int32_t((milliseconds - seconds * 1000) * 1000));
    }
    case QMetaType::QVariantList: {
        LYPropertyListTree array(plist_new_array());
        for (const QVariant &element : value.toList()) {
            plist_t item = toNode(element);
            // One element without a node fails the whole list, and through it every container
            // around it; the array built so far is freed.
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item);
        }
        return array.release();
    }
    case QMetaType::QVariantMap:
        return toDictionaryNode(value.toMap());
    default:
        // An invalid QVariant also ends here, so a map read with an unsupported node in it cannot
        // be written back.
        return nullptr;
    }
}

} // namespace

// The tree is only read, and root stays the caller's to free.
std::optional<QVariantMap> LYPropertyListDictionaryValues(plist_t root) {
    return Converter().dictionary(root);
}

// The result is null when any value, at any depth, has no node form.
LYPropertyListTree LYPropertyListOfDictionary(const QVariantMap &dictionary) {
    return LYPropertyListTree(toDictionaryNode(dictionary));
}
