#pragma once

#include "layouts/RestoreReport.h"

#include <QJsonObject>
#include <QString>

class QYEngine;

// Puts the live windows of all applications (or of one) back where a layout
// says. Every window is matched before the first one moves; single failures
// are counted and described, and only a lost session (or lost permission)
// stops the restore, checked before every window. Nothing is written to the
// store.
//
// Blocks for Accessibility calls and settle waits on the serial queue
// "local.lanye.operations"; the shell sets its busy flag around it.
class QYProfileRestorer {
  public:
    explicit QYProfileRestorer(QYEngine &engine) : engine_(engine) {}

    // A pid of 0 restores every regular application.
    RestoreReport restore(const QJsonObject &profile, qint32 pid, const QString &reason);

    // Whether windows may be read and moved now: this user's session, at the
    // console, unlocked, logged in. Any thread.
    static bool sessionAvailable();

  private:
    QYEngine &engine_;
};
