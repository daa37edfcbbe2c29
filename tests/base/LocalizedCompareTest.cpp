#include "base/LYLocalizedCompare.h"

#include <gtest/gtest.h>

TEST(LocalizedStandardCompare, OrdersLikeTheFileManager) {
    const std::tuple<const char *, const char *, int> cases[] = {
        {"b9", "B10", -1},       {"App 2", "app 10", -1}, {"Charlie", "bravo", 1},
        {"safari", "Safari", 0}, {"Zoom", "zoom 2", -1},
    };
    for (const auto &[a, b, sign] : cases) {
        const int result = LYLocalizedStandardCompare(QString::fromUtf8(a), QString::fromUtf8(b));
        EXPECT_EQ((result > 0) - (result < 0), sign) << a << " vs " << b;
    }
}
