#include "base/LYDateText.h"

#include <memory>
#include <unicode/datefmt.h>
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

} // namespace

QString LYDateText(double wallTime, LYDateStyle dateStyle, LYDateStyle timeStyle) {
    // Made per call: a format is not safe to share across threads, and the
    // callers write a line now and then, not in a loop.
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle)));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(wallTime * 1000.0, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
