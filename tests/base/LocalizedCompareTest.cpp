/*
 * Checks the name comparison on a few chosen pairs, then uses it as the yardstick for the
 * precomputed sort keys, which must order any two generated names the same way.
 */
#include "base/LYLocalizedCompare.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <vector>

TEST(LocalizedStandardCompare, OrdersLikeTheFileManager) {
    const std::tuple<const char *, const char *, int> cases[] = {
        {"b9", "B10", -1},       {"App 2", "app 10", -1}, {"Charlie", "bravo", 1},
        {"safari", "Safari", 0}, {"Zoom", "zoom 2", -1},
    };
    for (const auto &[a, b, sign] : cases) {
        // Only the sign is compared, so a result of 5 counts as 1.
        const int result = LYLocalizedStandardCompare(QString::fromUtf8(a), QString::fromUtf8(b));
        EXPECT_EQ((result > 0) - (result < 0), sign) << a << " vs " << b;
    }
}

// Sort keys order a fixed-seed set of names exactly as the comparison does:
// case, digits by value, accents, CJK, blanks and empty names.
TEST(LocalizedStandardCompare, SortKeysCompareAsTheNames) {
    const QStringList parts{"a", "A", "b", "9", "10", "010", " ", "é", "E", "微信", "备忘录", "-", "Z", ""};
    // The standard fixes this generator's output, so a failure repeats on every run.
    std::mt19937 random(3);
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        QString name;
        // Zero to four parts; zero gives an empty name.
        for (unsigned n = random() % 5; n > 0; --n)
            name += parts[qsizetype(random() % unsigned(parts.size()))];
        names << name;
    }
    std::vector<LYStandardSortKey> keys;
    for (const QString &name : names)
        keys.emplace_back(name);
    // Applied to the comparison only, so the keys must return exactly -1, 0 or 1.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (size_t a = 0; a < keys.size(); ++a)
        for (size_t b = 0; b < keys.size(); ++b)
            ASSERT_EQ(keys[a].compare(keys[b]),
                      sign(LYLocalizedStandardCompare(names[qsizetype(a)], names[qsizetype(b)])))
                << names[qsizetype(a)].toStdString() << " vs " << names[qsizetype(b)].toStdString();
}
