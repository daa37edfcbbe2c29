#pragma once

#include "platform/Processes.h"
#include "platform/SymbolicHotKeys.h"

#include <cstdint>
#include <string>

// The guardian process of a hot-key lease ("--window-hotkey-guardian" <lease
// path> <owner pid>): confirms itself with the lease's ready file, watches its
// owner, and gives the system's Command-Tab hot keys back as the lease records
// them when the owner dies, its process id is reused, or it asks for a restore
// it could not finish. Touches nothing but the two files and the two hot keys,
// and says on its standard error when it gave the hot keys back but could not
// mark the lease restored, and why.
// Without Qt, so that the guardian process maps none of its libraries.
//
// Exit statuses:
//   0  the owner released the lease (deleted it or changed its token), or the
//      restore succeeded
//   2  owner id below 2, or the path is not a lease directly in the data folder
//   3  the lease is unreadable or names another process, or this process was
//      not started by the owner
//   4  no exit queue could be made
//   5  the owner's exit could not be watched (one restore was tried)
//   6  the ready file could not be written
//   7  30 restore tries failed; lease and ready file stay for the next sweep
// The option that starts the executable as a guardian.
inline constexpr char WHGuardianOption[] = "--window-hotkey-guardian";

int LYHotkeyGuardian(const std::string &leasePath, int32_t ownerPID, Processes &processes,
                     SymbolicHotKeys &hotKeys);
