#pragma once

// The single-instance lock: an exclusive advisory lock on ".instance.lock" in
// the data folder, held for the whole life of an application or import process.
// Main thread only, before the application object exists.

#include <QString>

// The open descriptor of the lock file while this process holds the lock, -1
// otherwise.
extern int LYInstanceFD;

enum class LYInstanceLock {
    Held,          // this process holds the lock; LYInstanceFD is set
    HeldElsewhere, // another process holds it; "local.lanye.reopen" was posted to it
    Unavailable,   // the folder, the file or the lock call failed; why went to standard error
};

// Takes the lock without waiting. Only a lock that another process holds
// counts as another instance; every other failure is reported on standard
// error (and in *failure when given), never mistaken for one. Once the lock
// is held, the program's folders are tidied (LYTidyOwnFolders).
LYInstanceLock LYTakeInstanceLock(QString *failure = nullptr);

// True when this process now holds the lock.
bool LYAcquireInstance();

// Unlocks and closes the lock file when this process holds it.
void LYReleaseInstance();
