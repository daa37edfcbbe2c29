#include "base/LYPropertyList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kTrailerSize = 32;

bool startsWith(const QByteArray &bytes, qsizetype at, const char *text) {
    const qsizetype length = qsizetype(std::strlen(text));
    return at + length <= bytes.size() && std::memcmp(bytes.constData() + at, text, size_t(length)) == 0;
}

quint64 bigEndian(const uchar *at, int size) {
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | at[i];
    return value;
}

// The object graph of a binary property list, as its trailer, offset table and
// container markers describe it, checked without recursion and without
// building anything.
class BinaryShape {
  public:
    explicit BinaryShape(const QByteArray &bytes)
        : data_(reinterpret_cast<const uchar *>(bytes.constData())), size_(bytes.size()) {}

    bool acceptable() {
        if (size_ < kHeaderSize + 1 + kTrailerSize || !readTrailer())
            return false;
        state_.assign(objects_, Unseen);
        height_.assign(objects_, 0);
        nodes_.assign(objects_, 0);
        if (!enter(top_))
            return false;
        while (!stack_.empty()) {
            Frame &frame = stack_.back();
            if (frame.next == frame.members.count) {
                finish();
                continue;
            }
            const quint64 child = member(frame.members, frame.next++);
            if (child >= objects_ || state_[child] == Open) // outside the list, or a cycle
                return false;
            if (state_[child] == Done ? !fold(child) : !enter(child))
                return false;
        }
        return nodes_[top_] <= LYPropertyListMaxNodes;
    }

  private:
    enum State : uchar { Unseen, Open, Done };
    struct Members {
        bool container = false;
        quint64 at = 0;    // where the references start
        quint64 count = 0; // references, keys and values of a dictionary both counted
    };
    struct Frame {
        quint64 object;
        Members members;
        quint64 next = 0;
        int height = 0; // containers on the deepest chain below
        qint64 nodes = 1;
    };

    bool readTrailer() {
        end_ = quint64(size_ - kTrailerSize);
        const uchar *trailer = data_ + end_;
        offsetSize_ = trailer[6];
        referenceSize_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        top_ = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        // A list with more objects than the tree may have nodes is refused
        // before anything is sized by its count.
        return offsetSize_ >= 1 && offsetSize_ <= 8 && referenceSize_ >= 1 && referenceSize_ <= 8 &&
               objects_ >= 1 && objects_ <= quint64(LYPropertyListMaxNodes) && top_ < objects_ &&
               table_ >= quint64(kHeaderSize) && table_ < end_ && objects_ <= (end_ - table_) / offsetSize_;
    }

    std::optional<Members> membersOf(quint64 object) const {
        const quint64 offset = bigEndian(data_ + table_ + object * offsetSize_, offsetSize_);
        if (offset < quint64(kHeaderSize) || offset >= end_)
            return std::nullopt;
        const uchar marker = data_[offset];
        const int type = marker >> 4;
        // Arrays, the two kinds of set, and dictionaries hold references.
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD)
            return Members{};
        quint64 count = marker & 0xF;
        quint64 at = offset + 1;
        if (count == 0xF) { // the count follows as an integer object
            if (at >= end_ || data_[at] >> 4 != 0x1 || (data_[at] & 0xF) > 3)
                return std::nullopt;
            const int size = 1 << (data_[at] & 0xF);
            if (at + 1 + quint64(size) > end_)
                return std::nullopt;
            count = bigEndian(data_ + at + 1, size);
            at += 1 + quint64(size);
        }
        const quint64 perEntry = type == 0xD ? 2 : 1;
        if (count > (end_ - at) / referenceSize_ / perEntry)
            return std::nullopt;
        return Members{true, at, count * perEntry};
    }

    quint64 member(const Members &members, quint64 index) const {
        return bigEndian(data_ + members.at + index * referenceSize_, referenceSize_);
    }

    // A leaf is done at once; a container is opened below the current frame.
    bool enter(quint64 object) {
        const std::optional<Members> members = membersOf(object);
        if (!members)
            return false;
        if (!members->container) {
            state_[object] = Done;
            nodes_[object] = 1;
            return stack_.empty() || fold(object);
        }
        state_[object] = Open;
        stack_.push_back({object, *members});
        return int(stack_.size()) <= LYPropertyListMaxDepth;
    }

    void finish() {
        const Frame frame = stack_.back();
        stack_.pop_back();
        state_[frame.object] = Done;
        height_[frame.object] = frame.height + 1;
        nodes_[frame.object] = frame.nodes;
        if (!stack_.empty())
            fold(frame.object); // already checked while the child was open
    }

    // Adds a finished child to the current frame.
    bool fold(quint64 child) {
        Frame &frame = stack_.back();
        frame.height = std::max(frame.height, height_[child]);
        frame.nodes = std::min(frame.nodes + nodes_[child], LYPropertyListMaxNodes + 1);
        return int(stack_.size()) + height_[child] <= LYPropertyListMaxDepth &&
               frame.nodes <= LYPropertyListMaxNodes;
    }

    const uchar *data_;
    qsizetype size_;
    quint64 end_ = 0; // where the trailer starts
    int offsetSize_ = 0;
    int referenceSize_ = 0;
    quint64 objects_ = 0;
    quint64 top_ = 0;
    quint64 table_ = 0;
    std::vector<State> state_;
    std::vector<int> height_;
    std::vector<qint64> nodes_;
    std::vector<Frame> stack_;
};

// The element nesting of an XML property list: dictionaries and arrays may
// nest LYPropertyListMaxDepth deep, and the elements are counted as nodes.
bool xmlShapeAcceptable(const QByteArray &bytes) {
    // Markup whose content holds no elements, by how it opens and closes.
    static constexpr std::pair<const char *, const char *> skipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    int depth = 0;
    qint64 elements = 0;
    qsizetype at = 0;
    while ((at = bytes.indexOf('<', at)) >= 0) {
        const auto skip = std::find_if(std::begin(skipped), std::end(skipped), [&](const auto &markup) {
            return startsWith(bytes, at, markup.first);
        });
        if (skip != std::end(skipped)) {
            const qsizetype found = bytes.indexOf(skip->second, at + qsizetype(std::strlen(skip->first)));
            if (found < 0)
                return false;
            at = found + qsizetype(std::strlen(skip->second));
            continue;
        }
        const qsizetype close = bytes.indexOf('>', at);
        if (close < 0)
            return false;
        const bool closing = bytes.at(at + 1) == '/';
        const bool empty = bytes.at(close - 1) == '/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < close && !std::strchr(" \t\r\n/", bytes.at(nameEnd)))
            ++nameEnd;
        const std::string_view name(bytes.constData() + nameStart, size_t(nameEnd - nameStart));
        const bool container = name == "dict" || name == "array";
        if (closing) {
            if (container && --depth < 0)
                return false;
        } else if (++elements > LYPropertyListMaxNodes ||
                   (container && !empty && ++depth > LYPropertyListMaxDepth)) {
            return false;
        }
        at = close + 1;
    }
    return true;
}

} // namespace

LYPropertyListTree LYParsePropertyList(const QByteArray &bytes, LYPropertyListFormat format) {
    if (bytes.isEmpty() || quint64(bytes.size()) > UINT32_MAX)
        return {};
    plist_t root = nullptr;
    if (startsWith(bytes, 0, "bplist00")) {
        if (!BinaryShape(bytes).acceptable())
            return {};
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    } else {
        if (format == LYPropertyListFormat::Binary || !xmlShapeAcceptable(bytes))
            return {};
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    }
    return LYPropertyListTree(root);
}
