#pragma once

#include <cstdint>
#include <memory>
#include <plist/plist.h>
#include <string>
#include <string_view>

// Every property list the program reads (other programs' preference files,
// keyed archives from Manico's database) is parsed here and nowhere else.
// The data comes from outside, so before libplist sees it its structure is
// walked without recursion and refused when containers nest deeper than
// LYPropertyListMaxDepth, when references form a cycle or point outside the
// data, or when shared references would expand to more than
// LYPropertyListMaxNodes nodes. Neither libplist nor a walk over its tree can
// then exhaust the stack, the time or the memory. Any thread.

// Containers within containers, the outermost counting as 1. Real preference
// files and archives stay below 10.
constexpr int LYPropertyListMaxDepth = 32;
// Nodes of the parsed tree, keys included.
constexpr int64_t LYPropertyListMaxNodes = 1 << 20;

struct LYPropertyListFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using LYPropertyListTree = std::unique_ptr<void, LYPropertyListFree>;

enum class LYPropertyListFormat {
    BinaryOrXml,
    Binary, // only "bplist00" data, as keyed archives are stored
};

// Why bytes gave no tree.
enum class LYPropertyListRefusal {
    None,         // a tree was parsed
    Empty,        // no bytes at all
    TooDeep,      // containers nest deeper than LYPropertyListMaxDepth
    Cycle,        // a container holds itself, directly or further down
    TooManyNodes, // more than LYPropertyListMaxNodes nodes once expanded
    Damaged,      // anything else libplist or the check above cannot read
};

// The parsed tree; null when the bytes are refused by the check above or
// libplist cannot parse them, with *refusal (when given) saying why. Without
// Qt: the guardian process reads its lease with it.
LYPropertyListTree LYParsePropertyList(std::string_view bytes,
                                       LYPropertyListFormat format = LYPropertyListFormat::BinaryOrXml,
                                       LYPropertyListRefusal *refusal = nullptr);

// The tree as a binary property list (version 1.0 format); empty when
// libplist cannot write it.
std::string LYBinaryPropertyList(plist_t root);
