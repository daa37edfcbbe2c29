#pragma once

#include <QString>
#include <QtGlobal>

// The hot-key guardian process: watches its owner and gives the system's
// Command-Tab hot keys back when the owner dies. Returns the exit status.
int LYHotkeyGuardian(const QString &leasePath, qint32 ownerPID);
