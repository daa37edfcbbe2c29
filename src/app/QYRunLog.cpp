/*
 * Stamps each text with the time, drops the oldest line beyond 500, then hands the bare text to
 * the listener.
 */
#include "app/QYRunLog.h"

#include "base/Dispatch.h"
#include "base/LYDateText.h"

QString QYRunLog::timeText(double wallTime) {
    return LYDateText(wallTime, LYDateStyle::None, LYDateStyle::Medium);
}

void QYRunLog::log(const QString &text) {
    lines_.append(timeText(LYWallTime()) + QStringLiteral("  ") + text);
    if (lines_.size() > kCapacity)
        lines_.removeFirst();
    if (onAppend)
        onAppend(text);
}
