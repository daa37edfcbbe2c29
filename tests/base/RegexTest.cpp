#include "base/QYRegex.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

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

// Searches with one compiled pattern reuse its matchers: each search must
// still get the whole work limit, and a time-out must not spoil later ones.
TEST(RegexTest, EverySearchHasTheWholeWorkLimit) {
    const QString pattern = "^(a+)+$"; // doubles its work with every 'a' of a near miss
    const auto nearMiss = [](int length) { return QString(length, 'a') + "b"; };
    const auto freshTimesOut = [&](int length) {
        LYError error;
        QYRegex::compile(pattern, nullptr)->isFoundIn(nearMiss(length), &error);
        return error.code != 0;
    };
    // The longest near miss that one search finishes within the limit takes
    // more than half of it, so two searches counted together would not.
    int longest = 8;
    while (!freshTimesOut(longest + 1))
        ++longest;

    const auto regex = QYRegex::compile(pattern, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        LYError error;
        EXPECT_FALSE(regex->isFoundIn(nearMiss(longest), &error));
        EXPECT_EQ(error.code, 0) << error.description.toStdString();
        EXPECT_FALSE(regex->isFoundIn(nearMiss(longest + 1), &error));
        EXPECT_TRUE(error.description.contains("U_REGEX_TIME_OUT")) << error.description.toStdString();
        EXPECT_TRUE(regex->isFoundIn(QString(longest, 'a')));
    }
}

TEST(RegexTest, OnePatternSearchedFromSeveralThreadsAtOnce) {
    const auto regex = QYRegex::compile("draft \\d+\\b", nullptr);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const bool hit = (i + int(t)) % 2 == 0;
                const QString title = hit ? QStringLiteral("Report draft %1 – Editor").arg(i)
                                          : QStringLiteral("Report draft%1 – Editor").arg(i);
                wrong[t] += regex->isFoundIn(title) == hit ? 0 : 1;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The quick test may rule a text out only when a search would find nothing:
// patterns whose leading text is repeated, optional, one of alternatives or
// case-folded still match without it.
TEST(RegexTest, TheQuickTestNeverRulesOutAMatch) {
    struct Case {
        const char *pattern, *text;
        Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    };
    const Case matching[] = {
        {"ab*c", "ac"},
        {"ab?c", "ac"},
        {"ab+c", "abbc"},
        {"ab{0,2}c", "ac"},
        {"ab*?c", "ac"},
        {"abc|xyz", "xyz"},
        {"(abc|xyz)", "xyz"},
        {"^Inbox", "Inbox – Mail"},
        {"draft 12\\b", "draft 12 – Editor"},
        {"(?i)abc", "ABC"},
        {"abc", "ABC", Qt::CaseInsensitive},
        {"a.c", "abc"},
        {"文字+", "文字字"},
        {"😀x", "😀x"},
        {"x\\d", "x1"},
        {"ab(?x) c", "abc"},
        {"abc$", "xabc"},
        {"", "anything"},
    };
    for (const Case &c : matching) {
        SCOPED_TRACE(c.pattern);
        const auto regex = QYRegex::compile(QString::fromUtf8(c.pattern), nullptr, c.sensitivity);
        ASSERT_TRUE(regex);
        const QString text = QString::fromUtf8(c.text);
        ASSERT_TRUE(regex->isFoundIn(text));
        EXPECT_TRUE(regex->mayBeFoundIn(text));
    }
    // And it does rule out titles that lack the leading text.
    const auto draft = QYRegex::compile("draft 12\\b", nullptr);
    EXPECT_FALSE(draft->mayBeFoundIn("Quarterly report draft 13 – Editor"));
    EXPECT_FALSE(QYRegex::compile("^Inbox", nullptr)->mayBeFoundIn("Outbox"));
}

} // namespace
