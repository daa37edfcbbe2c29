/*
 * Decodes a keyed archive by following its numbered references from the root into the flat
 * "$objects" array. The static read checks the envelope and creates a reader for that one archive;
 * decodeReference then guards each step and passes the object to decodeObject, which sends
 * dictionary nodes on to decodeInstance and decodeDictionary, and the latter calls decodeReference
 * again for its keys and values. The open path, the depth and the visit count are shared by the
 * whole recursion. The first status other than Read ends the walk and is handed up unchanged.
 */
#include "appswitcher/LYKeyedArchiveReader.h"

#include "base/LYPropertyListValues.h"

#include <QString>
#include <QVariantMap>
#include <cstdlib>
#include <optional>

namespace {

using Status = LYKeyedArchiveReader::Status;

// A value of the wrong type counts as absent, so callers need only one null test. The node still
// belongs to the dictionary and must not be freed.
plist_t item(plist_t dictionary, const char *key, plist_type type) {
    plist_t found = plist_dict_get_item(dictionary, key);
    return found && plist_get_node_type(found) == type ? found : nullptr;
}

QString stringValue(plist_t node) {
    char *text = nullptr;
    // libplist allocates a copy of the text, which the caller has to free.
    plist_get_string_val(node, &text);
    const QString value = QString::fromUtf8(text);
    std::free(text);
    return value;
}

std::optional<uint64_t> uidValue(plist_t node) {
    // Accepts null so that the result of a dictionary lookup can be passed in directly.
    if (!node || plist_get_node_type(node) != PLIST_UID)
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uid_val(node, &value);
    return value;
}

} // namespace

LYKeyedArchiveReader::LYKeyedArchiveReader(plist_t objects)
    : objects_(objects), objectCount_(plist_array_get_size(objects)), open_(objectCount_, false) {}

LYKeyedArchiveReader::Status LYKeyedArchiveReader::read(const QByteArray &data, QVariant *root) {
    // The size is checked before parsing, so an oversized archive costs no parsing work.
    if (data.isEmpty() || data.size() > kMaxBytes)
        return Status::Unsupported;
    // The nodes below, including those the reader keeps, belong to this tree, so owner must stay
    // in scope until decoding has returned.
    const LYPropertyListTree owner = LYParsePropertyList(data, LYPropertyListFormat::Binary);
    plist_t parsed = owner.get();
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return Status::Unsupported;
    plist_t archiver = item(parsed, "$archiver", PLIST_STRING);
    plist_t objects = item(parsed, "$objects", PLIST_ARRAY);
    plist_t top = item(parsed, "$top", PLIST_DICT);
    if (!archiver || stringValue(archiver) != QLatin1String("NSKeyedArchiver") || !objects || !top)
        return Status::Unsupported;
    plist_t rootReference = plist_dict_get_item(top, "root");
    if (!rootReference)
        return Status::Unsupported;
    LYKeyedArchiveReader reader(objects);
    return reader.decodeReference(rootReference, root);
}

// Index 0 of "$objects" is the archive's nil.
LYKeyedArchiveReader::Status LYKeyedArchiveReader::decodeReference(plist_t uid, QVariant *value) {
    const std::optional<uint64_t> index = uidValue(uid);
    if (!index || *index >= objectCount_)
        return Status::Damaged;
    // Nil is answered before the limits are tested, so it uses up no visit. It yields an invalid
    // QVariant, which decodeDictionary relies on to recognise it.
    if (*index == 0) {
        *value = QVariant();
        return Status::Read;
    }
    // The visit count rises with every decoding, not with every distinct object, so a small
    // archive that refers to the same objects over and over is bounded too. The 512th visit is
    // still accepted and the 513th is refused.
    if (open_[*index] || depth_ >= LYPropertyListMaxDepth || ++visited_ > kMaxObjects)
        return Status::Damaged;
    // The mark lasts only while the object is being decoded: two siblings may refer to the same
    // object, but an object may not contain itself. There is no return between setting and
    // clearing, so a failed decoding also restores the mark and the depth.
    open_[*index] = true;
    ++depth_;
    const Status status = decodeObject(plist_array_get_item(objects_, uint32_t(*index)), value);
    --depth_;
    open_[*index] = false;
    return status;
}

LYKeyedArchiveReader::Status LYKeyedArchiveReader::decodeObject(plist_t object, QVariant *value) {
    switch (plist_get_node_type(object)) {
    case PLIST_STRING:
        *value = stringValue(object);
        return Status::Read;
    case PLIST_UINT: {
        // Eight-byte integers are signed in the archive; larger unsigned ones
        // come out negative here and fail every range check alike.
        uint64_t number = 0;
        plist_get_uint_val(object, &number);
        *value = qint64(number);
        return Status::Read;
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(object, &number);
        *value = number;
        return Status::Read;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(object, &flag);
        *value = flag != 0;
        return Status::Read;
    }
    case PLIST_DICT:
        return decodeInstance(object, value);
    default:
        return Status::Unsupported;
    }
}

LYKeyedArchiveReader::Status LYKeyedArchiveReader::decodeInstance(plist_t instance, QVariant *value) {
    // The class is looked up directly instead of through decodeReference, so it counts towards
    // neither depth nor visits. Index 0 is nil and cannot name a class, hence the stricter range.
    const std::optional<uint64_t> classIndex = uidValue(plist_dict_get_item(instance, "$class"));
    if (!classIndex || *classIndex == 0 || *classIndex >= objectCount_)
        return Status::Damaged;
    plist_t classObject = plist_array_get_item(objects_, uint32_t(*classIndex));
    plist_t className = plist_get_node_type(classObject) == PLIST_DICT
                            ? item(classObject, "$classname", PLIST_STRING)
                            : nullptr;
    if (!className)
        return Status::Damaged;
    const QString name = stringValue(className);
    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
        return decodeDictionary(instance, value);
    // The instance form of a string, with its text in a field; a plain string node has already
    // been handled by decodeObject.
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString")) {
        plist_t text = item(instance, "NS.string", PLIST_STRING);
        if (!text)
            return Status::Unsupported;
        *value = stringValue(text);
        return Status::Read;
    }
    return Status::Unsupported;
}

LYKeyedArchiveReader::Status LYKeyedArchiveReader::decodeDictionary(plist_t instance, QVariant *value) {
    plist_t keys = item(instance, "NS.keys", PLIST_ARRAY);
    plist_t objects = item(instance, "NS.objects", PLIST_ARRAY);
    // Keys and values are paired by position, so arrays of different lengths cannot be matched up.
    if (!keys || !objects || plist_array_get_size(keys) != plist_array_get_size(objects))
        return Status::Damaged;
    QVariantMap dictionary;
    for (uint32_t i = 0, count = plist_array_get_size(keys); i < count; ++i) {
        QVariant key;
        QVariant object;
        // The key is closed again before its value is decoded, so both may refer to the same
        // object. *value is assigned only after the last pair, so a failure leaves it untouched.
        Status status = decodeReference(plist_array_get_item(keys, i), &key);
        if (status == Status::Read)
            status = decodeReference(plist_array_get_item(objects, i), &object);
        if (status != Status::Read)
            return status;
        // An NSDictionary cannot hold nil as a key or a value, so a nil reference here means a
        // broken archive.
        if (!key.isValid() || !object.isValid())
            return Status::Damaged;
        // Only text keys have a place in the result.
        if (key.typeId() != QMetaType::QString)
            return Status::Unsupported;
        // If a key text occurs twice, the later value replaces the earlier one.
        dictionary.insert(key.toString(), object);
    }
    *value = dictionary;
    return Status::Read;
}
