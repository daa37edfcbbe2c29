/*
 * Feeds LYParsePropertyList nested, cyclic, oversized and damaged lists and checks both the result
 * and the reason given for a refusal. XML input comes from LYNestedXmlArrays or literals; binary
 * input comes from LYRawPropertyList, which can write references that no well-formed list has. In
 * the nesting test nodeCount walks each accepted tree, so that one cut short would not pass.
 */
#include "base/LYPropertyListValues.h"
#include "support/LYRawPropertyList.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Nodes of a parsed tree, dictionary keys included.
uint32_t nodeCount(plist_t node) {
    uint32_t count = 1;
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            count += nodeCount(plist_array_get_item(node, i));
    } else if (plist_get_node_type(node) == PLIST_DICT) {
        // The iterator and each key are allocated by libplist and freed here, while value still
        // belongs to node and must not be freed.
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // libplist reports the end of the dictionary by leaving key null.
            if (!key)
                break;
            std::free(key);
            // One for the key, plus the value's whole subtree: a dictionary with one key and a
            // string counts 1 + 1 + 1 = 3.
            count += 1 + nodeCount(value);
        }
        std::free(iterator);
    }
    return count;
}

// The depth bound holds for both formats: the deepest list allowed is parsed
// whole, one level more is refused before libplist sees it, and so is the
// depth that used to overflow the stack (XML) or hang the parser (binary).
TEST(PropertyList, NestingIsBoundedInBothFormats) {
    // The top dictionary is one level of its own.
    const int deepestArrays = LYPropertyListMaxDepth - 1;
    struct Case {
        const char *name;
        QByteArray bytes;
        bool parsed;
    };
    const Case cases[] = {
        {"XML at the bound", LYNestedXmlArrays(deepestArrays), true},
        {"XML one level deeper", LYNestedXmlArrays(deepestArrays + 1), false},
        {"XML 200,000 deep", LYNestedXmlArrays(200'000), false},
        {"binary at the bound", LYRawPropertyList::nestedArrays(deepestArrays), true},
        {"binary one level deeper", LYRawPropertyList::nestedArrays(deepestArrays + 1), false},
        {"binary 500,000 deep", LYRawPropertyList::nestedArrays(500'000), false},
    };
    for (const Case &c : cases) {
        LYPropertyListRefusal refusal{};
        const LYPropertyListTree tree =
            LYParsePropertyList(c.bytes, LYPropertyListFormat::BinaryOrXml, &refusal);
        EXPECT_EQ(tree != nullptr, c.parsed) << c.name;
        EXPECT_EQ(refusal, c.parsed ? LYPropertyListRefusal::None : LYPropertyListRefusal::TooDeep) << c.name;
        if (tree) {
            // With a bound of D there are D - 1 arrays, plus the dictionary and its key: D + 1
            // nodes in all.
            EXPECT_EQ(nodeCount(tree.get()), uint32_t(deepestArrays + 2))
                << c.name << ": dictionary, key, arrays";
        }
    }
}

// Binary lists are graphs of references; only those that are trees of
// bounded size once expanded reach libplist.
TEST(PropertyList, BinaryReferencesMustFormABoundedTree) {
    // {"k": [[ "leaf" ]]}, damaged one way per case.
    struct Damage {
        const char *name;
        std::function<QByteArray(LYRawPropertyList &, uint64_t inner, uint64_t outer, uint64_t top)> apply;
        // Cases that leave this out expect Damaged; the two cycles name their own reason.
        LYPropertyListRefusal refusal = LYPropertyListRefusal::Damaged;
    };
    const Damage damages[] = {
        {"an array holding itself",
         [](LYRawPropertyList &l, uint64_t inner, uint64_t, uint64_t top) {
             // The leaf's place now refers to the array itself, so expanding it would never end.
             l.members(inner)[0] = inner;
             return l.bytes(top);
         },
         LYPropertyListRefusal::Cycle},
        {"two arrays holding each other",
         [](LYRawPropertyList &l, uint64_t inner, uint64_t outer, uint64_t top) {
             l.members(inner)[0] = outer;
             return l.bytes(top);
         },
         LYPropertyListRefusal::Cycle},
        {"a reference past the last object",
         [](LYRawPropertyList &l, uint64_t inner, uint64_t, uint64_t top) {
             // The list has only a handful of objects, so index 1000 names none of them.
             l.members(inner)[0] = 1000;
             return l.bytes(top);
         }},
        {"a count the data cannot hold",
         [](LYRawPropertyList &l, uint64_t inner, uint64_t, uint64_t top) {
             l.claimCount(inner, uint64_t(1) << 60);
             return l.bytes(top);
         }},
        {"a top object that does not exist",
         [](LYRawPropertyList &l, uint64_t, uint64_t, uint64_t) { return l.bytes(l.size()); }},
        {"a cut trailer",
         [](LYRawPropertyList &l, uint64_t, uint64_t, uint64_t top) { return l.bytes(top).chopped(10); }},
        {"an offset table beyond the data",
         [](LYRawPropertyList &l, uint64_t, uint64_t, uint64_t top) {
             QByteArray bytes = l.bytes(top);
             // The last eight bytes of a binary list give the start of the offset table, high byte
             // first. Setting the second lowest byte to 0x7F makes that at least 0x7F00 = 32512,
             // far past the end of this small list.
             bytes[bytes.size() - 2] = char(0x7F);
             return bytes;
         }},
    };
    for (const Damage &damage : damages) {
        LYRawPropertyList list;
        const uint64_t inner = list.array({list.string("leaf")});
        const uint64_t outer = list.array({inner});
        const uint64_t top = list.entry("k", outer);
        // Proves that the list parses before the damage, so a refusal below can only come from
        // apply. The list is built anew for each case, since apply may change it in place.
        ASSERT_NE(LYParsePropertyList(list.bytes(top)), nullptr) << "undamaged";
        LYPropertyListRefusal refusal{};
        EXPECT_EQ(LYParsePropertyList(damage.apply(list, inner, outer, top),
                                      LYPropertyListFormat::BinaryOrXml, &refusal),
                  nullptr)
            << damage.name;
        EXPECT_EQ(refusal, damage.refusal) << damage.name;
    }

    // Each level holds the one below twice: shallow, but 2^levels nodes once expanded.
    const auto doubled = [](int levels) {
        // After 10 levels the string appears 2^10 = 1024 times once expanded; after 25 levels 2^25
        // = 33,554,432 times, though the list itself gains only one array per level.
        LYRawPropertyList list;
        uint64_t level = list.string("x");
        for (int i = 0; i < levels; ++i)
            level = list.array({level, level});
        return list.bytes(list.entry("k", level));
    };
    EXPECT_NE(LYParsePropertyList(doubled(10)), nullptr) << "shared members are fine in small numbers";
    LYPropertyListRefusal refusal{};
    EXPECT_EQ(LYParsePropertyList(doubled(25), LYPropertyListFormat::BinaryOrXml, &refusal), nullptr)
        << "33 million nodes";
    EXPECT_EQ(refusal, LYPropertyListRefusal::TooManyNodes);
}

// Refusals the size and content checks do not reach.
TEST(PropertyList, EmptyAndUnparsableBytesSayWhichTheyAre) {
    const struct {
        const char *name;
        QByteArray bytes;
        LYPropertyListRefusal refusal;
    } cases[] = {
        {"no bytes", {}, LYPropertyListRefusal::Empty},
        {"not a property list", "\x01\x02 not a property list", LYPropertyListRefusal::Damaged},
        {"an XML element left open", "<plist><dict><key", LYPropertyListRefusal::Damaged},
    };
    for (const auto &c : cases) {
        LYPropertyListRefusal refusal{};
        EXPECT_EQ(LYParsePropertyList(c.bytes, LYPropertyListFormat::BinaryOrXml, &refusal), nullptr)
            << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
    }
}

// The same single nested array is read from XML when the format is left to its default and refused
// when only Binary is allowed. The binary form then passes, so the format alone decides.
TEST(PropertyList, KeyedArchivesAreReadOnlyAsBinary) {
    const QByteArray xml = LYNestedXmlArrays(1);
    EXPECT_NE(LYParsePropertyList(xml), nullptr);
    EXPECT_EQ(LYParsePropertyList(xml, LYPropertyListFormat::Binary), nullptr);
    EXPECT_NE(LYParsePropertyList(LYRawPropertyList::nestedArrays(1), LYPropertyListFormat::Binary), nullptr);
}

} // namespace
