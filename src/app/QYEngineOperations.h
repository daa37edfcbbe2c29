#pragma once

#include "app/QYRestoreEngine.h"
#include "layouts/QYCaptureService.h"

class QYEngine;

// The layouts engine as the restore orchestration and storing from the
// interface use it. Settings, displays and the current profile are read on
// the main thread; restoreProfile, storeAllWindows, focusedWindow and
// storeWindow run on "local.lanye.operations" while the shell's busy flag is
// set, so the engine is never used from two threads at once.
class QYEngineOperations : public QYRestoreEngine, public QYCaptureService {
  public:
    explicit QYEngineOperations(QYEngine &engine) : engine_(engine) {}

    QJsonObject settings() override;
    QString currentFingerprint() override;
    std::optional<QJsonObject> currentProfile() override;
    QJsonObject restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) override;

    QJsonArray currentDisplays() override;
    int storeAllWindows(LYError *error) override;
    std::optional<QJsonObject> focusedWindow(LYError *error) override;
    int storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) override;

  private:
    QYEngine &engine_;
};
