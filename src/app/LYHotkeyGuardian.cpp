#include "app/LYHotkeyGuardian.h"

#include <cstdio>

// This build has no watch on the owner process. Status 4 is the guardian's
// own "could not create the watch" failure: it writes no ready file, so the
// owner never confirms it and never switches the system's hot keys off.
int LYHotkeyGuardian(const QString &leasePath, qint32 ownerPID) {
    Q_UNUSED(leasePath);
    Q_UNUSED(ownerPID);
    std::fputs("窗口热键守护进程无法监视其所有者。\n", stderr);
    return 4;
}
