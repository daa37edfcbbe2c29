#include "base/LYDateText.h"
#include "support/LYPinnedLocale.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTextTest, StylesFollowTheProcessLocaleAndZone) {
    LYPinnedLocale pinned("zh_CN", "Asia/Shanghai");
    // 2023-11-14 22:13:20 UTC is the next morning in Shanghai.
    const double wallTime = 1700000000;
    const std::tuple<LYDateStyle, LYDateStyle, const char *> cases[] = {
        {LYDateStyle::None, LYDateStyle::Medium, "06:13:20"},
        {LYDateStyle::Short, LYDateStyle::Medium, "2023/11/15 06:13:20"},
        {LYDateStyle::Short, LYDateStyle::Short, "2023/11/15 06:13"},
        {LYDateStyle::Long, LYDateStyle::None, "2023年11月15日"},
    };
    for (const auto &[date, time, expected] : cases)
        EXPECT_EQ(LYDateText(wallTime, date, time), QString::fromUtf8(expected)) << expected;
}

} // namespace
