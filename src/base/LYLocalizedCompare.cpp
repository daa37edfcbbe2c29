#include "base/LYLocalizedCompare.h"

#include <cstring>
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// Made once; ICU collators are safe to share for comparing. Qt's QCollator is
// not used because it compares code points in the C locale, where numeric
// ordering is lost.
const icu::Collator *standardCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        // The C locale reaches ICU as en_US_POSIX, whose collation is ASCII
        // order (every capital before every small letter); the file manager
        // never orders so, so the root collation stands in for it.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::strcmp(locale.getVariant(), "POSIX") == 0)
            locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status))
            made.reset();
        if (made) {
            status = U_ZERO_ERROR;
            made->setStrength(icu::Collator::SECONDARY); // case does not count
            made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        return made;
    }();
    return collator.get();
}

} // namespace

int LYLocalizedStandardCompare(const QString &a, const QString &b) {
    const icu::Collator *collator = standardCollator();
    if (!collator)
        return a.compare(b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compare(reinterpret_cast<const char16_t *>(a.utf16()), int32_t(a.size()),
                          reinterpret_cast<const char16_t *>(b.utf16()), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return a.compare(b, Qt::CaseInsensitive);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

namespace {

icu::UnicodeString localeLowered(const QString &text) {
    icu::UnicodeString lowered(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    return lowered.toLower(icu::Locale::getDefault());
}

} // namespace

bool LYLocalizedCaseInsensitiveContains(const QString &text, const QString &part) {
    return localeLowered(text).indexOf(localeLowered(part)) >= 0;
}

LYStandardSortKey::LYStandardSortKey(const QString &name) : name_(name) {
    const icu::Collator *collator = standardCollator();
    if (!collator)
        return;
    const auto *text = reinterpret_cast<const char16_t *>(name.utf16());
    const auto length = int32_t(name.size());
    // The key ends with a zero byte, and none comes before it.
    const int32_t size = collator->getSortKey(text, length, nullptr, 0);
    if (size <= 0)
        return;
    collation_.resize(size);
    if (collator->getSortKey(text, length, reinterpret_cast<uint8_t *>(collation_.data()), size) != size)
        collation_.clear();
}

int LYStandardSortKey::compare(const LYStandardSortKey &other) const {
    if (collation_.isEmpty() || other.collation_.isEmpty())
        return LYLocalizedStandardCompare(name_, other.name_);
    const int order = collation_.compare(other.collation_);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
