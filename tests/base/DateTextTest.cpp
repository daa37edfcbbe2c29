#include "base/LYDateText.h"
#include "support/LYPinnedLocale.h"

#include <gtest/gtest.h>

namespace {

// The interface is Chinese: its styles are the Chinese ones whatever the
// process locale says (C.UTF-8 is ICU's en_US_POSIX); the time zone is the
// process's.
TEST(DateTextTest, StylesAreChineseInTheProcessZone) {
    // 2023-11-14 22:13:20 UTC is the next morning in Shanghai.
    const double wallTime = 1700000000;
    const std::tuple<LYDateStyle, LYDateStyle, const char *> cases[] = {
        {LYDateStyle::None, LYDateStyle::Medium, "06:13:20"},
        {LYDateStyle::Short, LYDateStyle::Medium, "2023/11/15 06:13:20"},
        {LYDateStyle::Short, LYDateStyle::Short, "2023/11/15 06:13"},
        {LYDateStyle::Long, LYDateStyle::None, "2023年11月15日"},
    };
    for (const char *locale : {"zh_CN", "en_US_POSIX", "de_DE"}) {
        LYPinnedLocale pinned(locale, "Asia/Shanghai");
        for (const auto &[date, time, expected] : cases)
            EXPECT_EQ(LYDateText(wallTime, date, time), QString::fromUtf8(expected))
                << locale << ": " << expected;
    }
}

// The formats are kept between calls: a later change of the process time
// zone must still show in the next text.
TEST(DateTextTest, KeptFormatsFollowALaterZone) {
    const double wallTime = 1700000000;
    {
        LYPinnedLocale pinned("zh_CN", "Asia/Shanghai");
        EXPECT_EQ(LYDateText(wallTime, LYDateStyle::None, LYDateStyle::Medium), "06:13:20");
    }
    LYPinnedLocale pinned("zh_CN", "UTC");
    EXPECT_EQ(LYDateText(wallTime, LYDateStyle::None, LYDateStyle::Medium), "22:13:20");
}

} // namespace
