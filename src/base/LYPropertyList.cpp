/*
 * Checks the structure of a property list first and hands the bytes to libplist only if that check
 * passes. checkShape picks the walk: BinaryShape follows object references with its own stack,
 * while checkXmlShape scans tags and counts open containers. Both hold to the same depth and node
 * limits and report the first breach as a refusal. LYParsePropertyList then builds the tree, and
 * LYBinaryPropertyList goes the other way, from tree to bytes.
 */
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

constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kTrailerSize = 32;

// Clamping the position keeps substr from throwing when it lies past the end; the result is then
// false for a non-empty text.
bool startsWith(std::string_view bytes, size_t at, std::string_view text) {
    return bytes.substr(std::min(at, bytes.size())).starts_with(text);
}

// The bytes 01 02 give 258. The caller must have checked that size bytes are readable, and size
// may be at most 8 for the value to fit.
uint64_t bigEndian(const uint8_t *at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | at[i];
    return value;
}

using Refusal = LYPropertyListRefusal;

// The object graph of a binary property list, as its trailer, offset table and
// container markers describe it, checked without recursion and without
// building anything.
class BinaryShape {
  public:
    explicit BinaryShape(std::string_view bytes)
        : data_(reinterpret_cast<const uint8_t *>(bytes.data())), size_(bytes.size()) {}

    // None when the graph is a tree within the bounds.
    Refusal check() {
        // The smallest list is 8 + 1 + 32 = 41 bytes. This test must come first, since readTrailer
        // subtracts the trailer size from size_.
        if (size_ < kHeaderSize + 1 + kTrailerSize || !readTrailer())
            return Refusal::Damaged;
        state_.assign(objects_, Unseen);
        height_.assign(objects_, 0);
        nodes_.assign(objects_, 0);
        if (const Refusal refusal = enter(top_); refusal != Refusal::None)
            return refusal;
        // Each round takes one reference of the innermost open container, or closes it when none
        // is left. The frame is fetched anew each time because enter() may grow the stack and
        // leave the old reference dangling.
        while (!stack_.empty()) {
            Frame &frame = stack_.back();
            if (frame.next == frame.members.count) {
                finish();
                continue;
            }
            const uint64_t child = member(frame.members, frame.next++);
            if (child >= objects_)
                return Refusal::Damaged;
            // Open objects are exactly those on the stack, so meeting one again means it contains
            // itself.
            if (state_[child] == Open)
                return Refusal::Cycle;
            // A shared object is walked once. Later references only add its stored height and node
            // count, which keeps the walk short even when the expanded tree would be huge.
            if (const Refusal refusal = state_[child] == Done ? fold(child) : enter(child);
                refusal != Refusal::None)
                return refusal;
        }
        // finish() ignores the result of its fold, so a total that passes the limit with the last
        // child is caught here. The capped count, limit plus one, carries up to the top.
        return nodes_[top_] <= LYPropertyListMaxNodes ? Refusal::None : Refusal::TooManyNodes;
    }

  private:
    enum State : uint8_t { Unseen, Open, Done };
    struct Members {
        bool container = false;
        uint64_t at = 0;    // where the references start
        uint64_t count = 0; // references, keys and values of a dictionary both counted
    };
    struct Frame {
        uint64_t object;
        Members members;
        uint64_t next = 0;
        int height = 0; // containers on the deepest chain below
        int64_t nodes = 1;
    };

    // Reads the field widths, object count, top object and table position, and accepts them only
    // if the whole offset table lies between header and trailer. The table size is tested by
    // division, so a huge count cannot wrap a product; table_ < end_ is tested before the
    // subtraction that relies on it.
    bool readTrailer() {
        end_ = size_ - kTrailerSize;
        const uint8_t *trailer = data_ + end_;
        offsetSize_ = trailer[6];
        referenceSize_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        top_ = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        // A list with more objects than the tree may have nodes is refused
        // before anything is sized by its count.
        return offsetSize_ >= 1 && offsetSize_ <= 8 && referenceSize_ >= 1 && referenceSize_ <= 8 &&
               objects_ >= 1 && objects_ <= uint64_t(LYPropertyListMaxNodes) && top_ < objects_ &&
               table_ >= kHeaderSize && table_ < end_ && objects_ <= (end_ - table_) / offsetSize_;
    }

    // Gives nullopt for an object that cannot be read, and a Members with container false for a
    // leaf. The object number must be below objects_, which keeps the table lookup in range.
    std::optional<Members> membersOf(uint64_t object) const {
        const uint64_t offset = bigEndian(data_ + table_ + object * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= end_)
            return std::nullopt;
        const uint8_t marker = data_[offset];
        const int type = marker >> 4;
        // Arrays, the two kinds of set, and dictionaries hold references.
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD)
            return Members{};
        // The low half of the marker is the count: A3 is an array of three. The value F means that
        // the count did not fit there.
        uint64_t count = marker & 0xF;
        uint64_t at = offset + 1;
        if (count == 0xF) { // the count follows as an integer object
            if (at >= end_ || data_[at] >> 4 != 0x1 || (data_[at] & 0xF) > 3)
                return std::nullopt;
            // The low bits are a power of two: 10 announces one byte, 11 two, 13 eight. So AF 10
            // 14 is an array of 20 members.
            const int size = 1 << (data_[at] & 0xF);
            if (at + 1 + uint64_t(size) > end_)
                return std::nullopt;
            count = bigEndian(data_ + at + 1, size);
            at += 1 + uint64_t(size);
        }
        const uint64_t perEntry = type == 0xD ? 2 : 1;
        // Dividing the room that is left avoids overflow from a huge count. With 100 bytes left
        // and two-byte references, a dictionary may have at most 100 / 2 / 2 = 25 entries. After
        // this, member() needs no bounds check of its own.
        if (count > (end_ - at) / referenceSize_ / perEntry)
            return std::nullopt;
        return Members{true, at, count * perEntry};
    }

    uint64_t member(const Members &members, uint64_t index) const {
        return bigEndian(data_ + members.at + index * referenceSize_, referenceSize_);
    }

    // A leaf is done at once; a container is opened below the current frame.
    Refusal enter(uint64_t object) {
        const std::optional<Members> members = membersOf(object);
        if (!members)
            return Refusal::Damaged;
        // A leaf has height 0 and counts as one node of the container that refers to it. When the
        // top object is itself a leaf, there is no frame to add it to.
        if (!members->container) {
            state_[object] = Done;
            nodes_[object] = 1;
            return stack_.empty() ? Refusal::None : fold(object);
        }
        state_[object] = Open;
        stack_.push_back({object, *members});
        // The stack holds one frame for each open container, so its size is the current depth, the
        // outermost counting as 1.
        return int(stack_.size()) <= LYPropertyListMaxDepth ? Refusal::None : Refusal::TooDeep;
    }

    void finish() {
        const Frame frame = stack_.back();
        stack_.pop_back();
        state_[frame.object] = Done;
        // A container holding only leaves gets height 1, and each level around it adds one.
        height_[frame.object] = frame.height + 1;
        nodes_[frame.object] = frame.nodes;
        if (!stack_.empty())
            fold(frame.object); // already checked while the child was open
    }

    // Adds a finished child to the current frame.
    Refusal fold(uint64_t child) {
        Frame &frame = stack_.back();
        frame.height = std::max(frame.height, height_[child]);
        // The container's own node is already in frame.nodes. An array of two leaves has 3 nodes,
        // and an array referring to that one twice has 1 + 3 + 3 = 7. The cap stops such growth
        // from overflowing while still showing that the limit was passed.
        frame.nodes = std::min(frame.nodes + nodes_[child], LYPropertyListMaxNodes + 1);
        // A finished child may be referred to again at a greater depth than where it was first
        // walked. With 30 containers open, a child of height 3 would reach 33 and is refused.
        if (int(stack_.size()) + height_[child] > LYPropertyListMaxDepth)
            return Refusal::TooDeep;
        return frame.nodes <= LYPropertyListMaxNodes ? Refusal::None : Refusal::TooManyNodes;
    }

    const uint8_t *data_;
    size_t size_;
    uint64_t end_ = 0; // where the trailer starts
    int offsetSize_ = 0;
    int referenceSize_ = 0;
    uint64_t objects_ = 0;
    uint64_t top_ = 0;
    uint64_t table_ = 0;
    // These three are indexed by object number; height_ and nodes_ are final once the state is
    // Done.
    std::vector<State> state_;
    std::vector<int> height_;
    std::vector<int64_t> nodes_;
    std::vector<Frame> stack_;
};

// The element nesting of an XML property list: dictionaries and arrays may
// nest LYPropertyListMaxDepth deep, and the elements are counted as nodes.
Refusal checkXmlShape(std::string_view bytes) {
    // Markup whose content holds no elements, by how it opens and closes.
    static constexpr std::pair<const char *, const char *> skipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    int depth = 0;
    int64_t elements = 0;
    size_t at = 0;
    while ((at = bytes.find('<', at)) != std::string_view::npos) {
        // The first match wins, so the general "<!" must stay last in the table, or it would end a
        // comment at the first ">" inside it.
        const auto skip = std::find_if(std::begin(skipped), std::end(skipped), [&](const auto &markup) {
            return startsWith(bytes, at, markup.first);
        });
        if (skip != std::end(skipped)) {
            // Searching after the opening text keeps "<!-->" from closing itself with its own
            // dashes.
            const size_t found = bytes.find(skip->second, at + std::strlen(skip->first));
            if (found == std::string_view::npos)
                return Refusal::Damaged;
            at = found + std::strlen(skip->second);
            continue;
        }
        const size_t close = bytes.find('>', at);
        if (close == std::string_view::npos)
            return Refusal::Damaged;
        // close lies after at, so both neighbouring bytes exist, even for "<>".
        const bool closing = bytes[at + 1] == '/';
        const bool empty = bytes[close - 1] == '/';
        const size_t nameStart = at + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        // strchr also matches its terminating zero, so a zero byte ends the name too.
        while (nameEnd < close && !std::strchr(" \t\r\n/", bytes[nameEnd]))
            ++nameEnd;
        const std::string_view name = bytes.substr(nameStart, nameEnd - nameStart);
        const bool container = name == "dict" || name == "array";
        // Only opening and empty elements count as nodes, so "<dict></dict>" and "<dict/>" both
        // count one. The empty form opens no level, since no closing tag will follow to take it
        // back.
        if (closing) {
            if (container && --depth < 0)
                return Refusal::Damaged;
        } else if (++elements > LYPropertyListMaxNodes) {
            return Refusal::TooManyNodes;
        } else if (container && !empty && ++depth > LYPropertyListMaxDepth) {
            return Refusal::TooDeep;
        }
        at = close + 1;
    }
    return Refusal::None;
}

Refusal checkShape(std::string_view bytes, LYPropertyListFormat format) {
    if (bytes.empty())
        return Refusal::Empty;
    // libplist takes the length as 32 bits, and a larger size would be cut short in the casts
    // below.
    if (bytes.size() > UINT32_MAX)
        return Refusal::Damaged;
    // The leading bytes decide, not the format argument, which only settles whether anything else
    // may be tried as XML.
    if (startsWith(bytes, 0, "bplist00"))
        return BinaryShape(bytes).check();
    return format == LYPropertyListFormat::Binary ? Refusal::Damaged : checkXmlShape(bytes);
}

} // namespace

LYPropertyListTree LYParsePropertyList(std::string_view bytes, LYPropertyListFormat format,
                                       LYPropertyListRefusal *refusal) {
    const Refusal shape = checkShape(bytes, format);
    plist_t root = nullptr;
    if (shape == Refusal::None) {
        if (startsWith(bytes, 0, "bplist00"))
            plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
        else
            plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    }
    // A shape refusal is passed on as it is. Bytes that passed the check but gave no root count as
    // Damaged.
    if (refusal)
        *refusal = shape != Refusal::None || root ? shape : Refusal::Damaged;
    return LYPropertyListTree(root);
}

std::string LYBinaryPropertyList(plist_t root) {
    char *bytes = nullptr;
    uint32_t length = 0;
    // libplist allocates the buffer, so it is copied into the string and then released with the
    // library's own function.
    plist_to_bin(root, &bytes, &length);
    if (!bytes)
        return {};
    std::string data(bytes, length);
    plist_to_bin_free(bytes);
    return data;
}
