#pragma once

#include "base/LYDataFileNames.h"
#include "platform/Processes.h"
#include "windowswitcher/HotkeyLeaseFile.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program's side of the hot-key lease (HotkeyLeaseFile describes the
// files), with the lease as Qt values: it reads and writes them through the
// reader and writer its guardian process uses.

inline const QString WHPhaseArmed = QString::fromUtf8(WHPhaseArmedText);
inline const QString WHPhaseRestore = QString::fromUtf8(WHPhaseRestoreText);
inline const QString WHPhaseRestored = QString::fromUtf8(WHPhaseRestoredText);

// The lease or ready file at path as WHReadFile reads it, or nullopt.
std::optional<QVariantMap> WHRead(const QString &path);

// Writes dictionary as WHWriteFile does. True only when every step succeeded;
// a value of a type a property list cannot hold fails the write. Where
// given, unlocked receives the path when the write went on without the
// file's lock, which another process kept past WHLockWait.
bool WHWrite(const QString &path, const QVariantMap &dictionary, QStringList *unlocked = nullptr);

// Gives the hot keys back as the lease records them (WHRestoreFrom).
bool WHRestore(const QVariantMap &lease);

// Deletes the lease and its ready file. The lease goes under its lock, so
// that a "restored" mark its guardian is placing meanwhile goes with it;
// unlocked as for WHWrite.
void WHRemoveLease(const QString &leasePath, QStringList *unlocked = nullptr);

// Gives back what dead owners left switched off. For every readable lease in
// the data folder whose owner no longer runs (no process with the lease's id
// and start stamp): a "restored" one is deleted with its ready file; any other
// is restored and then deleted, or left for a later sweep when the restore
// fails. Leases of living owners are kept. The owner runs this at every start,
// whatever it plans, so a crash never leaves Command-Tab off for good.
// unlocked receives each lease deleted without its lock.
void WHSweepStaleLeases(QStringList *unlocked = nullptr);

// Writes a fresh "armed" lease for this process with the current states of
// hot keys 1 and 2 under a new name in the data folder. False, writing
// nothing, when the symbolic hot keys are unavailable or the write fails.
bool WHCreateLease(QString *leasePath, QVariantMap *lease);

// The lease's ready file: its full path with ".ready" appended.
QString WHReadyPath(const QString &leasePath);

// Whether the lease's owner is still the process that wrote it.
bool WHOwnerAlive(const QVariantMap &lease);

// The lease's "token", "" when it has none or it is not a text.
QString WHToken(const QVariantMap &lease);

// The guardian's arguments after the executable: exactly
// "--window-hotkey-guardian", the lease's full path, the owner's id in decimal.
std::vector<std::string> WHGuardianArguments(const QString &leasePath, int32_t ownerPID);

// Starts this program's executable as the guardian of the lease for this
// process: a direct child in its own session with its output discarded, never
// waited for and never signalled. nullptr when it could not be started.
std::unique_ptr<LYChildProcess> WHLaunchGuardian(const QString &leasePath);
