#include "base/LYDateText.h"

#include <array>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::DateFormat::EStyle icuStyle(LYDateStyle style) {
    switch (style) {
    case LYDateStyle::None:
        return icu::DateFormat::kNone;
    case LYDateStyle::Short:
        return icu::DateFormat::kShort;
    case LYDateStyle::Medium:
        return icu::DateFormat::kMedium;
    case LYDateStyle::Long:
        return icu::DateFormat::kLong;
    case LYDateStyle::Full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// The interface is Chinese, so are its dates and times, whatever the
// process locale says (C.UTF-8, common on Linux, would write "8:33:24 AM").
const icu::Locale &interfaceLocale() {
    static const icu::Locale chinese("zh_CN");
    return chinese;
}

// Making a format costs more than writing with it. Each thread keeps one per
// pair of styles (a format is not safe to share across threads), made again
// when the process time zone has changed since.
icu::DateFormat *formatFor(LYDateStyle dateStyle, LYDateStyle timeStyle) {
    constexpr int kStyles = int(LYDateStyle::Full) + 1;
    thread_local std::array<std::unique_ptr<icu::DateFormat>, kStyles * kStyles> kept;
    std::unique_ptr<icu::DateFormat> &format = kept[int(dateStyle) * kStyles + int(timeStyle)];
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!format || !zone || format->getTimeZone() != *zone)
        format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle),
                                                             interfaceLocale()));
    return format.get();
}

} // namespace

QString LYDateText(double wallTime, LYDateStyle dateStyle, LYDateStyle timeStyle) {
    icu::DateFormat *format = formatFor(dateStyle, timeStyle);
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(wallTime * 1000.0, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
