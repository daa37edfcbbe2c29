#include "app/QYRunLog.h"

#include "base/Dispatch.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/unistr.h>

QString QYRunLog::timeText(double wallTime) {
    // The default locale and time zone are the process's.
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(wallTime * 1000.0, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

void QYRunLog::log(const QString &text) {
    lines_.append(timeText(LYWallTime()) + QStringLiteral("  ") + text);
    if (lines_.size() > kCapacity)
        lines_.removeFirst();
    if (onAppend)
        onAppend(text);
}
