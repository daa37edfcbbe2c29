#include "base/QYRegex.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <atomic>
#include <string_view>

namespace {

const QString regexDomain = QStringLiteral("icu.regex");

// About a million matcher steps (ICU counts its limit in ticks of 10,000
// steps): ample for titles, and a ceiling for catastrophic backtracking.
constexpr int32_t matchTickLimit = 100;

icu::UnicodeString unicodeText(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

// Units that stand for themselves in a pattern and in every match of it.
bool isPlainUnit(QChar unit) {
    return (unit.isLetterOrNumber() && !unit.isSurrogate()) ||
           QStringView(u" -_,:;'\"/@!%&=<>~–").contains(unit);
}

// The text every match of a case-sensitive pattern holds: its leading run of
// plain units, after an optional "^", less the last unit when a quantifier
// follows it (which may repeat it or leave it out). Nothing when an
// alternative anywhere may match without it.
QString requiredText(const QString &pattern) {
    if (pattern.contains(u'|'))
        return {};
    const qsizetype start = pattern.startsWith(u'^') ? 1 : 0;
    qsizetype end = start;
    while (end < pattern.size() && isPlainUnit(pattern[end]))
        ++end;
    if (end < pattern.size() && QStringView(u"*?+{").contains(pattern[end]) && end > start)
        --end;
    return pattern.mid(start, end - start);
}

bool fail(LYError *error, UErrorCode status, int32_t offset) {
    QString description = QString::fromLatin1(u_errorName(status));
    if (offset >= 0)
        description += QStringLiteral(" (offset %1)").arg(offset);
    return LYFail(error, regexDomain, static_cast<int>(status), description);
}

} // namespace

// Matchers are costly to make and cheap to reset, so a pattern keeps one idle
// matcher that each search borrows and gives back; a search that finds it
// taken, by a search on another thread, makes its own. Resetting a matcher
// restarts its work count, so every search has the whole limit, as with a new
// matcher.
struct QYRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    QString required; // see requiredText()
    mutable std::atomic<icu::RegexMatcher *> idle = nullptr;

    ~Impl() { delete idle.load(); }
    std::unique_ptr<icu::RegexMatcher> borrow(UErrorCode &status) const;
    void giveBack(std::unique_ptr<icu::RegexMatcher> matcher) const;
};

std::unique_ptr<icu::RegexMatcher> QYRegex::Impl::borrow(UErrorCode &status) const {
    if (icu::RegexMatcher *matcher = idle.exchange(nullptr))
        return std::unique_ptr<icu::RegexMatcher>(matcher);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
    if (U_SUCCESS(status))
        matcher->setTimeLimit(matchTickLimit, status);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

void QYRegex::Impl::giveBack(std::unique_ptr<icu::RegexMatcher> matcher) const {
    icu::RegexMatcher *none = nullptr;
    if (idle.compare_exchange_strong(none, matcher.get()))
        matcher.release();
}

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
    if (sensitivity == Qt::CaseSensitive)
        impl->required = requiredText(pattern);
    return QYRegex(std::move(impl));
}

bool QYRegex::isFoundIn(const QString &text, LYError *error) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher = impl_->borrow(status);
    if (!matcher)
        return fail(error, status, -1);
    // A read-only alias of the title, not a copy. The matcher refers to it
    // until its next reset, and no search reads it before that reset.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar *>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
    const bool found = matcher->reset(input).find(status);
    // One that failed, by running out of work or otherwise, is dropped, so
    // no matcher left in an error state is used again.
    if (U_FAILURE(status))
        return fail(error, status, -1);
    impl_->giveBack(std::move(matcher));
    return found;
}

bool QYRegex::mayBeFoundIn(const QString &text) const {
    // A plain search: QString's own prepares a table first, which costs more
    // than the search itself on a title.
    const auto units = [](const QString &s) {
        return std::u16string_view(QStringView(s).utf16(), size_t(s.size()));
    };
    return units(text).find(units(impl_->required)) != std::u16string_view::npos;
}
