#pragma once

#include <QString>
#include <QVariantMap>

class FDDimPanel;

// The information-list keys that switch the trace and the performance
// report on, each naming an absolute path.
inline const QString FDTraceFileKey = QStringLiteral("LYFocusTraceFile");
inline const QString FDPerformanceReportKey = QStringLiteral("LYFocusPerformanceReport");

// The path the information list gives for key, when it is an absolute one.
QString FDInfoPath(const QString &key);

// Appends one JSON line about the panel (or none) with the extra keys to the
// trace file, when the information list names one and the program was
// started without arguments. Best effort: a file that cannot be written is
// skipped. The file is created 0600, and its folder owner-only. Main thread.
void FDTrace(const QString &event, const FDDimPanel *panel, const QVariantMap &extra);
