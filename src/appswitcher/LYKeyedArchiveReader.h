#pragma once

#include <QByteArray>
#include <QVariant>
#include <plist/plist.h>
#include <vector>

// Reads a binary keyed archive that holds only dictionaries, strings and
// numbers, the way a secure unarchiver restricted to those classes would. The
// archive comes from another program, so the walk is bounded: the data size,
// the nesting depth (LYPropertyListMaxDepth, as for the property list that
// carries it) and the number of objects visited are capped, every
// reference must point inside the archive, and a reference back into the path
// being decoded (a cycle) is refused.
//
// Decoded values: QVariantMap (string keys), QString, qint64, double, bool.
class LYKeyedArchiveReader {
  public:
    enum class Status {
        Read,
        // Not a binary property list, not shaped like a keyed archive, or a
        // class or value type outside dictionaries, strings and numbers.
        Unsupported,
        // A keyed archive that breaks its own structure: a dangling or cyclic
        // reference, a missing value, or more depth or objects than allowed.
        Damaged,
    };

    static constexpr qsizetype kMaxBytes = 65536;
    static constexpr int kMaxObjects = 512;

    // The archive's root object ("$top" → "root") into *root.
    static Status read(const QByteArray &data, QVariant *root);

  private:
    explicit LYKeyedArchiveReader(plist_t objects);

    Status decodeReference(plist_t uid, QVariant *value);
    Status decodeObject(plist_t object, QVariant *value);
    Status decodeInstance(plist_t instance, QVariant *value);
    Status decodeDictionary(plist_t instance, QVariant *value);

    plist_t objects_;
    unsigned objectCount_;
    // True for the indices of "$objects" on the path being decoded.
    std::vector<bool> open_;
    int depth_ = 0;
    int visited_ = 0;
};
