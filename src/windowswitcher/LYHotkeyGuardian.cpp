#include "windowswitcher/LYHotkeyGuardian.h"

#include "base/LYFileFaultWords.h"
#include "windowswitcher/HotkeyLeaseFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

// One blocking wait per turn of the watch loop, so a release or a restore
// request is seen within this time.
constexpr double WHWatchWait = 0.2;
constexpr int WHRestoreTries = 30;
constexpr double WHRetryPause = 0.05;

// One guarded lease, from its confirmation to the guardian's exit.
class Guardian {
  public:
    Guardian(std::string leasePath, std::string token, Processes &processes, SymbolicHotKeys &hotKeys)
        : leasePath_(std::move(leasePath)), token_(std::move(token)), processes_(processes),
          hotKeys_(hotKeys) {}

    // The lease as it stands now, when it is still the one this guardian watches.
    LYPropertyListTree currentLease() const {
        LYPropertyListTree lease = WHReadFile(leasePath_);
        if (!lease || WHTextIn(lease.get(), "token") != token_)
            return {};
        return lease;
    }

    int watchOwner(LYExitWatch &queue, int32_t ownerPID) {
        for (;;) {
            const bool exited = queue.wait(WHWatchWait);
            const LYPropertyListTree lease = currentLease();
            if (!lease)
                return released();
            // Without a notice, a changed stamp means the owner died unnoticed or
            // its process id now belongs to another process.
            const bool ownerGone = exited || !WHStampMatchesIn(lease.get(), ownerPID, processes_);
            if (ownerGone || WHTextIn(lease.get(), "phase") == WHPhaseRestoreText)
                return restoreWithRetries();
        }
    }

  private:
    int released() const {
        ::unlink((leasePath_ + WHReadySuffix).c_str());
        return 0;
    }

    // Restores from the lease, re-reading it before every try: once the owner
    // has released it (or re-armed under a new token), nothing here may touch
    // the hot keys it now holds.
    int restoreWithRetries() {
        for (int attempt = 0; attempt < WHRestoreTries; ++attempt) {
            const LYPropertyListTree lease = currentLease();
            if (!lease)
                return released();
            if (WHRestoreFrom(lease.get(), hotKeys_)) {
                // A mark that is not written still ends with 0: the hot keys are back.
                markRestored();
                return released();
            }
            processes_.pause(WHRetryPause);
        }
        return 7;
    }

    // Marks the lease restored under its lock, which the owner takes to
    // replace or delete it: the owner may end its own restore meanwhile, and
    // the mark goes only in the place of the lease that still stands. Says
    // why when it cannot: a later start may then restore from it once more.
    // The owner holds the lock for a few file steps and never waits on
    // another process while it does, so this wait needs no bound.
    void markRestored() const {
        const LYFileLock lease(leasePath_, LYFileLock::WaitWithoutBound);
        if (lease.error() == ENOENT)
            return;
        const LYPropertyListTree latest = currentLease();
        if (!latest)
            return;
        plist_dict_set_item(latest.get(), "phase", plist_new_string(WHPhaseRestoredText));
        const int error = WHRewriteFile(lease, latest.get());
        if (error == 0 || error == ENOENT)
            return;
        const std::string reason =
            error == ESTALE ? "那里已换成另一个文件，它保持原样" : LYSystemErrorWords(error);
        std::fputs(
            (LYFileErrorWords("系统快捷键已恢复，但无法把恢复记入租约", leasePath_, reason) + "\n").c_str(),
            stderr);
    }

    const std::string leasePath_;
    const std::string token_;
    Processes &processes_;
    SymbolicHotKeys &hotKeys_;
};

} // namespace

int LYHotkeyGuardian(const std::string &leasePath, int32_t ownerPID, Processes &processes,
                     SymbolicHotKeys &hotKeys) {
    if (ownerPID < 2 || !WHIsLeaseFile(leasePath))
        return 2;
    const LYPropertyListTree lease = WHReadFile(leasePath);
    if (!lease || WHOwnerIn(lease.get()) != ownerPID || !WHStampMatchesIn(lease.get(), ownerPID, processes) ||
        processes.parentProcessID() != ownerPID)
        return 3;
    const std::string token = WHTextIn(lease.get(), "token");
    Guardian guardian(leasePath, token, processes, hotKeys);

    std::unique_ptr<LYExitWatch> queue = processes.makeExitWatch();
    if (!queue)
        return 4;
    if (!queue->watch(ownerPID)) {
        queue.reset();
        // Unwatched, the owner could die unnoticed: give the hot keys back now.
        if (const LYPropertyListTree current = guardian.currentLease())
            WHRestoreFrom(current.get(), hotKeys);
        return 5;
    }
    const LYPropertyListTree ready(plist_new_dict());
    plist_dict_set_item(ready.get(), "owner", plist_new_uint(uint64_t(int64_t(ownerPID))));
    plist_dict_set_item(ready.get(), "guardian", plist_new_uint(uint64_t(int64_t(processes.processID()))));
    plist_dict_set_item(ready.get(), "token", plist_new_string(token.c_str()));
    if (!WHWriteFile(leasePath + WHReadySuffix, ready.get()))
        return 6;
    return guardian.watchOwner(*queue, ownerPID);
}
