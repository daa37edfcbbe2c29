#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The layouts engine as the restore orchestration uses it. Everything runs on
// the main thread except restoreProfile(), which runs on the work queue while
// the shell's busy flag is set.
class QYRestoreEngine {
  public:
    virtual ~QYRestoreEngine() = default;

    // "autoRestore", "restoreOnLaunch" and "restoreDelay" among them.
    virtual QJsonObject settings() = 0;
    // The fingerprint of the connected displays; empty when none could be read.
    virtual QString currentFingerprint() = 0;
    // The saved layout whose fingerprint equals the current one; never a new one.
    virtual std::optional<QJsonObject> currentProfile() = 0;
    // Moves the live windows to the layout's rules (pid 0: every application)
    // and answers the report {"restored", "failed", "unmatched", "skipped",
    // "interrupted", "errors", "reason"}. Blocks on Accessibility.
    virtual QJsonObject restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) = 0;
};
