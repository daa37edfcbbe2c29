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

// The formats are kept between calls: a later change of the process locale or
// time zone must still show in the next text.
TEST(DateTextTest, KeptFormatsFollowALaterLocaleOrZone) {
    const double wallTime = 1700000000;
    {
        LYPinnedLocale pinned("zh_CN", "Asia/Shanghai");
        EXPECT_EQ(LYDateText(wallTime, LYDateStyle::None, LYDateStyle::Medium), "06:13:20");
        EXPECT_EQ(LYDateText(wallTime, LYDateStyle::Long, LYDateStyle::None),
                  QString::fromUtf8("2023年11月15日"));
    }
    {
        LYPinnedLocale pinned("zh_CN", "UTC");
        EXPECT_EQ(LYDateText(wallTime, LYDateStyle::None, LYDateStyle::Medium), "22:13:20");
    }
    LYPinnedLocale pinned("de_DE", "Asia/Shanghai");
    EXPECT_EQ(LYDateText(wallTime, LYDateStyle::Long, LYDateStyle::None), "15. November 2023");
}

} // namespace
