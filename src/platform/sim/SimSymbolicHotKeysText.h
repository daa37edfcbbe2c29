#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulated symbolic hot keys' file as a JSON object whose entries are
// kept as written: a change to one hot key rewrites that entry's value alone,
// so every other entry, understood or not (another number, a null, a text),
// comes back as it was. A hot key's entry is the one whose key is its number
// in plain digits ("1"); a key written with escapes matches none. Without Qt:
// the guardian process reads and writes it too.
class SimSymbolicHotKeysText {
  public:
    // Parses a JSON object; nullopt, with *fault saying where and why (line and
    // column, in words), when text is anything else.
    static std::optional<SimSymbolicHotKeysText> parse(std::string_view text, std::string *fault);

    // The value of hotKey's entry as written ("false", "null", "\"on\""), or
    // nullopt when there is none; of several, the last, as JSON readers take it.
    std::optional<std::string> valueOf(int hotKey) const;

    // Writes the state into every entry of hotKey, or appends one.
    void set(int hotKey, bool enabled);

    // The object, one entry a line, in order, ending with a line feed.
    std::string text() const;

  private:
    struct Entry {
        std::string key; // with its quotes
        std::string value;
    };

    std::vector<Entry> entries_;
};
