/*
 * Walks the text one code point at a time: decode checks the bytes, rewritesTheMessage picks what
 * must not appear raw, and escaped spells that out. Other characters are copied as the bytes they
 * came in. A byte that starts no valid sequence is escaped alone and decoding resumes at the next
 * one, so damaged input loses nothing after it.
 */
#include "base/LYEchoedUtf8.h"

#include <utility>

namespace {

bool rewritesTheMessage(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)         // control characters
           || c == 0x2028 || c == 0x2029                // line and paragraph separators
           || c == 0x061C || c == 0x200E || c == 0x200F // direction marks
           || (c >= 0x202A && c <= 0x202E)              // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069);             // isolates
}

std::string hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(size_t(digits), '0');
    // Fills from the right, four bits a digit; the zeros already there pad the left, so 0x1B in
    // four digits gives 001B.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[size_t(i)] = kDigits[value & 0xF];
    return text;
}

// The code point at text[at] and its length in bytes; length 0 where the
// bytes are not well-formed UTF-8 (overlong forms and surrogates included).
std::pair<char32_t, size_t> decode(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    char32_t c = 0, smallest = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, c = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, c = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, c = lead & 0x07, smallest = 0x10000;
    // Must come before the loop, which indexes up to length - 1 bytes past at.
    if (length == 0 || at + length > text.size())
        return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (next & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, so this overlong form is
    // refused.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, length};
}

std::string escaped(char32_t c) {
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        // Four digits are enough: the highest code point rewritesTheMessage accepts is 0x2069.
        return "\\u" + hex(unsigned(c), 4);
    }
}

} // namespace

std::string LYEchoedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto [c, length] = decode(text, at);
        if (length == 0) {
            out += "\\x" + hex(static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        if (rewritesTheMessage(c))
            out += escaped(c);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
