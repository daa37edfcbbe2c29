/*
 * Splits a JSON object into its top-level entries as raw text, and puts them together again after
 * a change. parse() runs a recursive-descent scanner over the text; the scanner checks the syntax
 * and reports each top-level key and value as a span, without decoding either. Inside it one
 * cursor, at_, moves forward through functions that return false on a fault, and each caller
 * passes that false up at once, so the first message stands. Nested values stay inside their
 * entry's text, which is how an entry that means nothing here survives a rewrite.
 */
#include "platform/sim/SimSymbolicHotKeysText.h"

#include <algorithm>
#include <cctype>

namespace {

// Far deeper than any value a person writes into this file, and shallow
// enough that the recursion below never nears the stack's end.
constexpr int kMaxDepth = 256;

// Reads JSON (RFC 8259) strictly, each value as the span of text it covers.
// The first fault stops it and is told with its line and column.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The top-level object's entries as (key, value) spans, or false.
    template <typename Add> bool object(Add add) {
        skipBlanks();
        if (at_ >= text_.size())
            return fail("文件是空的");
        if (!isAt('{'))
            return fail("顶层不是 JSON 对象");
        // By the time a fault shows up, add may have run for earlier entries, so a caller must
        // drop what it gathered when this returns false.
        if (!members(0, add))
            return false;
        skipBlanks();
        return at_ == text_.size() || fail("对象之后还有内容");
    }

    const std::string &fault() const { return fault_; }

  private:
    template <typename Add> bool members(int depth, Add add) {
        ++at_; // the '{'
        if (take('}'))
            return true;
        do {
            skipBlanks();
            // An empty object has returned above, so a } here can only follow a comma, as in
            // {"1":true,}. Testing it before the key gives that mistake its own message.
            if (isAt('}'))
                return fail("逗号之后应为键名，不能直接结束对象");
            if (!isAt('"'))
                return fail("应为带引号的键名");
            const size_t keyStart = at_;
            if (!string())
                return false;
            const std::string_view key = text_.substr(keyStart, at_ - keyStart);
            if (!take(':'))
                return fail("键名之后应为冒号");
            skipBlanks();
            // Blanks are skipped before the start is noted and none are consumed after the value,
            // so {"1" : false } yields exactly "1", with its quotes, and false.
            const size_t valueStart = at_;
            if (!value(depth + 1))
                return false;
            add(key, text_.substr(valueStart, at_ - valueStart));
        } while (take(','));
        return take('}') || fail("应为逗号或 }");
    }

    bool elements(int depth) {
        ++at_; // the '['
        if (take(']'))
            return true;
        do {
            skipBlanks();
            if (isAt(']'))
                return fail("逗号之后应为值，不能直接结束数组");
            if (!value(depth + 1))
                return false;
        } while (take(','));
        return take(']') || fail("应为逗号或 ]");
    }

    bool value(int depth) {
        // Values of the top-level object are at depth 1 and each object or array adds one, so a
        // value at depth 256 still passes and one at 257 is refused before any further recursion.
        if (depth > kMaxDepth)
            return fail("嵌套超过 256 层");
        skipBlanks();
        if (at_ >= text_.size())
            return fail("应为值，文件却已结束");
        switch (text_[at_]) {
        case '{':
            // Nested entries are checked but not reported; the enclosing top-level value's span
            // already covers them.
            return members(depth, [](std::string_view, std::string_view) {});
        case '[':
            return elements(depth);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool string() {
        ++at_; // the opening quote
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return fail("文本中有未转义的控制字符");
            // escape() moves the cursor past the whole sequence itself. c still holds the
            // backslash afterwards, so the step below is taken for plain bytes only, and an
            // escaped quote does not end the string.
            if (c == '\\' && !escape())
                return false;
            if (c != '\\')
                ++at_;
        }
        return fail("文本缺少结尾的引号");
    }

    bool escape() {
        ++at_; // the backslash
        if (at_ < text_.size() && std::string_view("\"\\/bfnrt").find(text_[at_]) != std::string_view::npos) {
            ++at_;
            return true;
        }
        // The cursor is on the u here, so at_ + 5 is the end of the four hex digits. The length
        // test must stay before all_of, which would otherwise read past the text.
        if (at_ < text_.size() && text_[at_] == 'u' && at_ + 5 <= text_.size() &&
            std::all_of(text_.begin() + long(at_) + 1, text_.begin() + long(at_) + 5,
                        [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
            at_ += 5;
            return true;
        }
        return fail("无效的转义");
    }

    bool number() {
        const size_t start = at_;
        take1('-');
        // A leading 0 stands alone: for 01 this accepts the 0 and leaves the cursor on the 1,
        // where the caller finds neither a comma nor a closing bracket and reports the fault. Any
        // character that starts no value also ends up here and is reported at its own position.
        if (!take1('0') && digits() == 0)
            return failAt(start, "应为值");
        if (take1('.') && digits() == 0)
            return fail("小数点之后应为数字");
        if (!take1('e') && !take1('E'))
            return true;
        if (!take1('+'))
            take1('-');
        return digits() > 0 || fail("指数中应为数字");
    }

    bool literal(std::string_view word) {
        // Only the word itself is compared; for truex the caller stumbles over the x.
        if (text_.substr(at_, word.size()) != word)
            return fail("应为值");
        at_ += word.size();
        return true;
    }

    size_t digits() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ - start;
    }

    void skipBlanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }
    bool isAt(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool take1(char c) {
        if (!isAt(c))
            return false;
        ++at_;
        return true;
    }
    bool take(char c) {
        skipBlanks();
        return take1(c);
    }

    bool fail(const char *what) { return failAt(at_, what); }

    // Lines and columns count from 1; a column counts characters, not bytes.
    bool failAt(size_t at, const char *what) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        fault_ = "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列：" + what;
        // The constant false lets callers write "return fail(...)" or "condition || fail(...)".
        return false;
    }

    // A view, not a copy: the text must outlive the scanner, and the spans given to add point into
    // it.
    std::string_view text_;
    size_t at_ = 0;
    std::string fault_;
};

std::string quotedKey(int hotKey) {
    return '"' + std::to_string(hotKey) + '"';
}

} // namespace

std::optional<SimSymbolicHotKeysText> SimSymbolicHotKeysText::parse(std::string_view text,
                                                                    std::string *fault) {
    SimSymbolicHotKeysText parsed;
    Scanner scanner(text);
    if (!scanner.object([&](std::string_view key, std::string_view value) {
            // Copied into strings because the spans are valid only as long as the caller's text.
            parsed.entries_.push_back({std::string(key), std::string(value)});
        })) {
        *fault = scanner.fault();
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> SimSymbolicHotKeysText::valueOf(int hotKey) const {
    const std::string key = quotedKey(hotKey);
    // Searched from the back, so {"1":true,"1":false} gives false.
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                    [&](const Entry &entry) { return entry.key == key; });
    if (found == entries_.rend())
        return std::nullopt;
    return found->value;
}

void SimSymbolicHotKeysText::set(int hotKey, bool enabled) {
    const std::string key = quotedKey(hotKey);
    const std::string value = enabled ? "true" : "false";
    bool found = false;
    // No break at the first match: duplicates all get the same value, so a reader sees the change
    // whichever of them it takes.
    for (Entry &entry : entries_)
        if (entry.key == key) {
            entry.value = value;
            found = true;
        }
    if (!found)
        entries_.push_back({key, value});
}

std::string SimSymbolicHotKeysText::text() const {
    if (entries_.empty())
        return "{}\n";
    std::string text = "{";
    // The text is longer than the opening brace only after the first entry, which decides where a
    // comma goes. Line breaks around top-level entries are made anew; the inside of each value is
    // untouched.
    for (const Entry &entry : entries_)
        text += (text.size() > 1 ? ",\n    " : "\n    ") + entry.key + ": " + entry.value;
    return text + "\n}\n";
}
