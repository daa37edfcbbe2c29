#include "base/LYEchoedText.h"
#include "base/LYEchoedUtf8.h"

#include <gtest/gtest.h>

namespace {

// What may rewrite a message around an echoed text is escaped; letters,
// marks and joiners of any script stay as they are.
TEST(EchoedTextTest, EscapesWhatRewritesTheMessageAndNothingElse) {
    const struct {
        const char *name;
        const char *text;
        const char *echoed;
    } rows[] = {
        {"plain", "/home/甲/岚页/layouts.json", "/home/甲/岚页/layouts.json"},
        {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"escape and bell", "a\x1b[2Jb\x07", "a\\u001B[2Jb\\u0007"},
        {"delete and the C1 next line", "a\x7f\u0085b", "a\\u007F\\u0085b"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"right-to-left override", "gpj.\u202Eexe", "gpj.\\u202Eexe"},
        {"embeddings and pop", "\u202A\u202B\u202C\u202D", "\\u202A\\u202B\\u202C\\u202D"},
        {"isolates", "\u2066a\u2067b\u2068c\u2069", "\\u2066a\\u2067b\\u2068c\\u2069"},
        {"direction marks", "\u200E\u200F\u061C", "\\u200E\\u200F\\u061C"},
        {"joiners stay (Persian, emoji)", "می\u200Cخواهم 👩\u200D💻", "می\u200Cخواهم 👩\u200D💻"},
        {"right-to-left letters stay", "עברית عربي", "עברית عربي"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LYEchoedUtf8(row.text), row.echoed);
        EXPECT_EQ(LYEchoedText(QString::fromUtf8(row.text)), QString::fromUtf8(row.echoed));
    }
}

// A path is bytes: what is not UTF-8 (a lone C1 byte a terminal may take for
// a control) is shown by its value, and the text after it is read on.
TEST(EchoedTextTest, BytesThatAreNotUtf8AreShownByTheirValue) {
    EXPECT_EQ(LYEchoedUtf8("a\x9b"
                           "2Jb"),
              "a\\x9B2Jb");
    EXPECT_EQ(LYEchoedUtf8("\xc0\xaf/\xed\xa0\x80/\xe5\xb2"), "\\xC0\\xAF/\\xED\\xA0\\x80/\\xE5\\xB2")
        << "an overlong slash, a surrogate and a cut-short character";
    EXPECT_EQ(LYEchoedUtf8(std::string("a\0b", 3)), "a\\u0000b");
}

} // namespace
