#include "base/QYRegex.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

namespace {

const QString regexDomain = QStringLiteral("icu.regex");

// About a million matcher steps (ICU counts its limit in ticks of 10,000
// steps): ample for titles, and a ceiling for catastrophic backtracking.
constexpr int32_t matchTickLimit = 100;

icu::UnicodeString unicodeText(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

bool fail(LYError *error, UErrorCode status, int32_t offset) {
    QString description = QString::fromLatin1(u_errorName(status));
    if (offset >= 0)
        description += QStringLiteral(" (offset %1)").arg(offset);
    return LYFail(error, regexDomain, static_cast<int>(status), description);
}

} // namespace

struct QYRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

QYRegex::QYRegex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

std::optional<QYRegex> QYRegex::compile(const QString &pattern, LYError *error,
                                        Qt::CaseSensitivity sensitivity) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    const uint32_t flags = sensitivity == Qt::CaseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicodeText(pattern), flags, where, status));
    if (U_FAILURE(status) || !compiled) {
        fail(error, status, where.offset);
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::move(compiled);
    return QYRegex(std::move(impl));
}

bool QYRegex::isFoundIn(const QString &text, LYError *error) const {
    // The matcher refers to its input, so the ICU text must outlive it.
    const icu::UnicodeString input = unicodeText(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_SUCCESS(status))
        matcher->setTimeLimit(matchTickLimit, status);
    const bool found = U_SUCCESS(status) && matcher->find(status);
    if (U_FAILURE(status))
        return fail(error, status, -1);
    return found;
}
