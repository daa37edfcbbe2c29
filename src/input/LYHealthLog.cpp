/*
 * Keeps a short text log in memory and mirrors it to one file: the first read or append brings in
 * the lines already stored, and an append then adds a stamped line, trims the oldest and rewrites
 * the file.
 */
#include "input/LYHealthLog.h"

#include "base/Dispatch.h"
#include "base/LYDateText.h"
#include "base/LYJsonFile.h"

#include <QDir>
#include <QFileInfo>

LYHealthLog::LYHealthLog(QString path) : path_(std::move(path)) {}

const QStringList &LYHealthLog::lines() {
    load();
    return lines_;
}

void LYHealthLog::load() {
    if (loaded_)
        return;
    // Set before the read, so a failed load is not tried again.
    loaded_ = true;
    QByteArray bytes;
    QString message;
    // Empty bytes leave here too, because splitting an empty text would give one empty line.
    if (LYReadBoundedFile(path_, MaxBytes, &bytes, &message) != LYReadStatus::Read || bytes.isEmpty())
        return;
    const QString text = QString::fromUtf8(bytes);
    // Text that does not survive a round trip was not UTF-8.
    if (text.toUtf8() != bytes)
        return;
    lines_ = text.split(QLatin1Char('\n'));
}

void LYHealthLog::append(const QString &text) {
    // Without this first load, the rewrite below would replace the stored lines with the new one
    // alone.
    load();
    lines_.append(QStringLiteral("%1  %2").arg(
        LYDateText(LYWallTime(), LYDateStyle::Short, LYDateStyle::Medium), text));
    while (lines_.size() > MaxLines)
        lines_.removeFirst();
    const QByteArray bytes = lines_.join(QLatin1Char('\n')).toUtf8();
    if (bytes.size() > MaxBytes)
        return;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QString message;
    // The atomic write creates the file 0600 before it takes its place.
    LYWriteFileAtomically(path_, bytes, &message);
}
