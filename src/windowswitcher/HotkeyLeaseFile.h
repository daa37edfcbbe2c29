#pragma once

#include "base/LYFileLock.h"
#include "base/LYPropertyList.h"
#include "platform/Processes.h"
#include "platform/SymbolicHotKeys.h"

#include <cstdint>
#include <optional>
#include <string>

// The hot-key lease as both of its processes read and write it, without Qt:
// the program (through HotkeyLease) and its guardian process share this one
// reader, writer and restore. A lease is a binary property list in the data
// folder, written by the program before it switches the system's Command-Tab
// hot keys off, that records what it found, so that the guardian (or the next
// start) can give them back if the program dies. Its ".ready" file is the
// guardian's confirmation that it watches the owner.
//
// Lease keys: "owner" (process id), "stamp" (the owner's start stamp, "" when
// unknown), "token" (identifies one arming), "phase" ("armed", "restore",
// "restored") and "original" {"1": Boolean, "2": Boolean}.
// Ready keys: "owner", "guardian" (its process id), "token".
//
// Two processes share these files: each writes whole files atomically,
// readers re-read whole files and take a missing one as released. A lease is
// replaced or deleted under its lock (LYFileLock), so that the guardian's
// "restored" mark, the one write the owner does not make, never crosses the
// owner's changes, also where names cannot be exchanged. The owner changes a
// lease on its main thread, so it waits for the lock WHLockWait at most.
// Paths are bytes; a lease is the root dictionary of its file.

inline constexpr char WHPhaseArmedText[] = "armed";
inline constexpr char WHPhaseRestoreText[] = "restore";
inline constexpr char WHPhaseRestoredText[] = "restored";
inline constexpr char WHReadySuffix[] = ".ready";

// The longest wait for a lease's lock before a write or a deletion. The other
// holder is the guardian placing its mark, a few file steps that take
// milliseconds; a holder that keeps it this long is stopped or stuck, and the
// change goes on unlocked, as where the file system has no locks. Unlocked,
// only the rare mark placed where names cannot be exchanged may cross it, and
// a lease marked "restored" after its release is swept at a later start.
inline constexpr double WHLockWait = 0.5;

// The lease or ready file at path, or null: not a regular file of this user
// (a symbolic link is not followed), larger than 16384 bytes, or not a
// property list whose root is a dictionary. Never says why.
LYPropertyListTree WHReadFile(const std::string &path);

// Writes the dictionary as a binary property list, atomically, mode 0600 from
// the moment the file exists, under the lock of the file it replaces. True
// only when every step succeeded. *unlocked (when given) becomes true when
// another process kept that lock past WHLockWait and the write went on
// without it.
bool WHWriteFile(const std::string &path, plist_t dictionary, bool *unlocked = nullptr);

// Writes as WHWriteFile does, in the place of the lease that lease holds
// locked and of it only (LYRewriteFileBytes): a lease its owner deleted,
// however late, is never made again (ENOENT), and another file that took its
// place stays (ESTALE). 0, or the errno that kept it from being written.
int WHRewriteFile(const LYFileLock &lease, plist_t dictionary);

// Deletes the file at path under its lock; *unlocked as for WHWriteFile.
void WHRemoveFile(const std::string &path, bool *unlocked);

// Sets symbolic hot keys 1 and 2 to the lease's "original" values and reads
// them back. Fails when the hot keys are unavailable, "original" is not a
// dictionary of exactly two entries, a value is not a Boolean (true/false or
// the number 1 or 0), or a hot key does not read back as set.
bool WHRestoreFrom(plist_t lease, SymbolicHotKeys &hotKeys);

// Whether leasePath is a lease name directly inside the data folder (the
// guardian refuses anything else).
bool WHIsLeaseFile(const std::string &leasePath);

// The lease's "owner" as a process id (a number's integer part), or nullopt.
std::optional<int32_t> WHOwnerIn(plist_t lease);

// Whether process pid runs now with the start stamp the lease recorded. An
// unreadable stamp never matches, not even a recorded "".
bool WHStampMatchesIn(plist_t lease, int32_t pid, Processes &processes);

// The text under key, "" when there is none or it is not a text: the
// lease's "token" and "phase".
std::string WHTextIn(plist_t dictionary, const char *key);
