#pragma once

#include "base/LYDataFileNames.h"
#include "platform/Processes.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

// The hot-key lease: a binary property list in the data folder, written by the
// program before it switches the system's Command-Tab hot keys off, that
// records what it found, so that the guardian process (or the next start)
// can give them back if the program dies. Its ".ready" file is the guardian's
// confirmation that it watches the owner.
//
// Lease keys: "owner" (process id), "stamp" (the owner's start stamp, "" when
// unknown), "token" (identifies one arming), "phase" ("armed", "restore",
// "restored") and "original" {"1": Boolean, "2": Boolean}.
// Ready keys: "owner", "guardian" (its process id), "token".
//
// Two processes share these files without locks: each writes whole files
// atomically, readers re-read whole files and take a missing one as released.

inline const QString WHPhaseArmed = QStringLiteral("armed");
inline const QString WHPhaseRestore = QStringLiteral("restore");
inline const QString WHPhaseRestored = QStringLiteral("restored");

// The lease or ready file at path, or nullopt: not a regular file of this
// user (a symbolic link is not followed), larger than 16384 bytes, or not a
// property list whose root is a dictionary. Never says why.
std::optional<QVariantMap> WHRead(const QString &path);

// Writes dictionary as a binary property list, atomically, mode 0600 from the
// moment the file exists. True only when every step succeeded.
bool WHWrite(const QString &path, const QVariantMap &dictionary);

// Sets symbolic hot keys 1 and 2 to the lease's "original" values and reads
// them back. Fails when the hot keys are unavailable, "original" is not a
// dictionary of exactly two entries, a value is not a Boolean (true/false or
// the number 1 or 0), or a hot key does not read back as set.
bool WHRestore(const QVariantMap &lease);

// Gives back what dead owners left switched off. For every readable lease in
// the data folder whose owner no longer runs (no process with the lease's id
// and start stamp): a "restored" one is deleted with its ready file; any other
// is restored and then deleted, or left for a later sweep when the restore
// fails. Leases of living owners are kept. The owner runs this at every start,
// whatever it plans, so a crash never leaves Command-Tab off for good.
void WHSweepStaleLeases();

// Writes a fresh "armed" lease for this process with the current states of
// hot keys 1 and 2 under a new name in the data folder. False, writing
// nothing, when the symbolic hot keys are unavailable or the write fails.
bool WHCreateLease(QString *leasePath, QVariantMap *lease);

// The lease's ready file: its full path with ".ready" appended.
QString WHReadyPath(const QString &leasePath);

// Whether leasePath is a lease name directly inside the data folder (the
// guardian refuses anything else).
bool WHIsLeasePath(const QString &leasePath);

// The lease's "owner" as a process id (a number's integer part), or nullopt.
std::optional<qint32> WHLeaseOwner(const QVariantMap &lease);

// Whether process pid runs now with the start stamp the lease recorded. An
// unreadable stamp never matches, not even a recorded "".
bool WHStampMatches(const QVariantMap &lease, qint32 pid);

// Whether the lease's owner is still the process that wrote it.
bool WHOwnerAlive(const QVariantMap &lease);

// The lease's "token", "" when it has none or it is not a text.
QString WHToken(const QVariantMap &lease);

// The guardian's arguments after the executable: exactly
// "--window-hotkey-guardian", the lease's full path, the owner's id in decimal.
QStringList WHGuardianArguments(const QString &leasePath, qint32 ownerPID);

// Starts this program's executable as the guardian of the lease for this
// process: a direct child in its own session with its output discarded, never
// waited for and never signalled. nullptr when it could not be started.
std::unique_ptr<LYChildProcess> WHLaunchGuardian(const QString &leasePath);
