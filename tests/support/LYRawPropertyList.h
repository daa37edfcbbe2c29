#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Binary property lists laid out object by object, so that tests can write
// what no well-behaved writer would: nesting of any depth, references back
// into their own path, objects shared many times over, counts the data cannot
// hold. References are 4 bytes, offsets 8.
class LYRawPropertyList {
  public:
    uint64_t string(const QByteArray &ascii) { return add({Kind::String, ascii, {}, 0, {}}); }
    uint64_t array(std::vector<uint64_t> members = {}) {
        const size_t count = members.size();
        return add({Kind::Array, {}, std::move(members), count, {}});
    }
    uint64_t dictionary(const std::vector<uint64_t> &keys, const std::vector<uint64_t> &values) {
        std::vector<uint64_t> members = keys;
        members.insert(members.end(), values.begin(), values.end());
        return add({Kind::Dictionary, {}, std::move(members), keys.size(), {}});
    }
    // A dictionary {key: value} with a string key.
    uint64_t entry(const QByteArray &key, uint64_t value) { return dictionary({string(key)}, {value}); }

    // The references of a container, to be pointed anywhere.
    std::vector<uint64_t> &members(uint64_t container) { return objects_[container].members; }
    // The header of the container claims count entries; its references stay.
    void claimCount(uint64_t container, uint64_t count) { objects_[container].claimed = count; }
    size_t size() const { return objects_.size(); }

    // Arrays nested `depth` deep (the outermost counting as 1) under the key
    // "k" of a top-level dictionary, which adds one more level.
    static QByteArray nestedArrays(int depth) {
        LYRawPropertyList list;
        uint64_t inner = list.array();
        for (int level = 1; level < depth; ++level)
            inner = list.array({inner});
        return list.bytes(list.entry("k", inner));
    }

    QByteArray bytes(uint64_t top) const {
        QByteArray out = "bplist00";
        std::vector<uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object &object : objects_) {
            offsets.push_back(uint64_t(out.size()));
            const uint64_t count = object.claimed.value_or(
                object.kind == Kind::String ? uint64_t(object.text.size()) : object.count);
            appendHeader(out, object.kind, count);
            out += object.text;
            for (uint64_t member : object.members)
                appendBigEndian(out, member, 4);
        }
        const uint64_t table = uint64_t(out.size());
        for (uint64_t offset : offsets)
            appendBigEndian(out, offset, 8);
        out += QByteArray(6, '\0');
        out += char(8); // offset size
        out += char(4); // reference size
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, table, 8);
        return out;
    }

  private:
    enum class Kind { String, Array, Dictionary };
    struct Object {
        Kind kind;
        QByteArray text;
        std::vector<uint64_t> members;
        uint64_t count;
        std::optional<uint64_t> claimed;
    };

    uint64_t add(Object object) {
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }
    static void appendBigEndian(QByteArray &out, uint64_t value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xFF);
    }
    static void appendHeader(QByteArray &out, Kind kind, uint64_t count) {
        const int type = kind == Kind::String ? 0x5 : kind == Kind::Array ? 0xA : 0xD;
        if (count < 15) {
            out += char(type << 4 | int(count));
            return;
        }
        out += char(type << 4 | 0xF);
        out += char(0x13);
        appendBigEndian(out, count, 8);
    }

    std::vector<Object> objects_;
};

// An XML property list whose top-level dictionary holds, under "k", arrays
// nested `depth` deep; the top dictionary adds one more level.
inline QByteArray LYNestedXmlArrays(int depth) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>";
    xml += QByteArray("<array>").repeated(depth);
    xml += QByteArray("</array>").repeated(depth);
    return xml + "</dict></plist>";
}
