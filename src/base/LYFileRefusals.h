#pragma once

#include <QString>

// Files the program found and would not use (a store's file it cannot read,
// another application's preferences it cannot read). The interface keeps its
// own texts; each refusal also gives one run-log line that names the file and
// the cause, through this in-process notification, whose user information
// {"text"} is that line.
inline const QString LYFileRefusedNotification = QStringLiteral("local.lanye.file-refused");

// "无法使用文件“<path>”：<cause>" with the path's control characters escaped.
QString LYFileRefusalText(const QString &path, const QString &cause);

// Posts the notification on the default centre: at once on the main thread,
// from any other thread on the main queue's next turn. The same file refused
// for the same cause again is not told again in this process.
void LYReportFileRefusal(const QString &path, const QString &cause);
