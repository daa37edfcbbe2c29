/*
 * Swaps ICU's defaults in the constructor and puts the earlier ones back in the destructor, so
 * instances that overlap must end in reverse order of creation.
 */
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

// Pins ICU's process locale and time zone for one test.
class LYPinnedLocale {
  public:
    LYPinnedLocale(const char *locale, const char *zone)
        : locale_(icu::Locale::getDefault()), zone_(icu::TimeZone::createDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    }
    ~LYPinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale_, status);
        icu::TimeZone::adoptDefault(zone_);
    }
    LYPinnedLocale(const LYPinnedLocale &) = delete;
    LYPinnedLocale &operator=(const LYPinnedLocale &) = delete;

  private:
    icu::Locale locale_;
    // Owned from createDefault() until the destructor passes it to adoptDefault(), which takes
    // ownership.
    icu::TimeZone *zone_;
};
