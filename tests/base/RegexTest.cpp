#include "base/QYRegex.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexTest, CaseInsensitivePatternsFoldCaseOnlyWhenAsked) {
    struct Case {
        const char *pattern;
        const char *text;
        bool sensitive, insensitive;
    };
    for (const Case &c : {Case{"inbox", "INBOX – Mail", false, true}, Case{"^straße$", "Straße", false, true},
                          Case{"Ω", "ω", false, true}, Case{"draft \\d+", "Draft 12", false, true}}) {
        SCOPED_TRACE(c.pattern);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(QYRegex::compile(QString::fromUtf8(c.pattern), nullptr)->isFoundIn(text), c.sensitive);
        EXPECT_EQ(
            QYRegex::compile(QString::fromUtf8(c.pattern), nullptr, Qt::CaseInsensitive)->isFoundIn(text),
            c.insensitive);
    }
}

} // namespace
