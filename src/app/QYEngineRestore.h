#pragma once

#include "app/QYRestoreEngine.h"

class QYEngine;

// The layouts engine as the restore orchestration uses it. Settings, displays
// and the current profile are read on the main thread; restoreProfile runs on
// "local.lanye.operations" while the shell's busy flag is set, so the engine
// is never used from two threads at once.
class QYEngineRestore : public QYRestoreEngine {
  public:
    explicit QYEngineRestore(QYEngine &engine) : engine_(engine) {}

    QJsonObject settings() override;
    QString currentFingerprint() override;
    std::optional<QJsonObject> currentProfile() override;
    QJsonObject restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) override;

  private:
    QYEngine &engine_;
};
