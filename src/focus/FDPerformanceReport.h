#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class FDPanelRenderer;

// One panel of the panel table as the performance report shows it.
QJsonArray FDPanelStates(const FDPanelRenderer *renderer);

// Replaces the report at path with the pretty-printed object: written
// atomically, the file created 0600 and any missing folder owner-only.
// Best effort: a failed write is dropped.
void FDWritePerformanceReport(const QString &path, const QJsonObject &report);
