/*
 * Answers whether a hot key is on from a cached reading of a JSON file, and changes one by
 * rewriting that file under a lock. isEnabled() compares stat() data first and shares the cached
 * reading while it is equal. setEnabled() goes round the cache: it reads the file afresh, edits
 * the entry, writes the text back and calls onSet once the lock is gone. It leaves the cache as it
 * is, since the replaced file's new stamp makes the next isEnabled() read again.
 */
#include "platform/sim/SimSymbolicHotKeys.h"

#include "base/LYFileBytes.h"
#include "base/LYFolderPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int64_t LYStoreLimit = 64 * 1024;

// Holds an exclusive lock on a lock file for its lifetime; without the file
// the change goes ahead unlocked rather than not at all.
class StoreLock {
  public:
    // O_CLOEXEC matters for the lock: flock() belongs to the open file, so a program started
    // meanwhile would otherwise inherit the descriptor and could keep the lock held.
    explicit StoreLock(const std::string &path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StoreLock() {
        if (fd_ >= 0)
            ::close(fd_); // closing gives the lock back
    }
    // A copy would close the same descriptor a second time and end the lock early.
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

  private:
    int fd_;
};

} // namespace

SimSymbolicHotKeys::SimSymbolicHotKeys(std::string storePath) : storePath_(std::move(storePath)) {}

std::string SimSymbolicHotKeys::defaultStorePath() {
    return LYStateFolderPath() + "/simulated-desktop/symbolic-hotkeys.json";
}

bool SimSymbolicHotKeys::isEnabled(int hotKey) {
    const std::shared_ptr<Reading> reading = readStore();
    if (!reading->store) {
        if (firstTelling(*reading, 0))
            tell(reading->fault);
        return true;
    }
    const std::optional<std::string> value = reading->store->valueOf(hotKey);
    if (!value || *value == "true")
        return true;
    if (*value == "false")
        return false;
    // With "1": null in the file, hot key 1 counts as enabled, and the fault is told with the
    // value null at the first call on this reading only.
    if (firstTelling(*reading, hotKey)) {
        Fault fault = reading->fault;
        fault.hotKey = hotKey;
        fault.value = *value;
        tell(fault);
    }
    return true;
}

void SimSymbolicHotKeys::setEnabled(int hotKey, bool enabled) {
    if (refusesChanges_)
        return;
    Fault unwritten;
    unwritten.written = LYMakeFolders(LYParentFolder(storePath_), &unwritten.folder);
    if (unwritten.written != 0)
        return tell(unwritten);
    // Declared outside the locked block so that its fault can be told after the lock is released.
    Reading reading;
    {
        // The lock sits on a file of its own because replacing the store gives its path a new
        // inode; a lock on the old one would not hold back a process that opens the new one.
        const StoreLock lock(storePath_ + ".lock");
        // Under the lock another process's change must be seen, whatever the stamp says.
        reading = readFile();
        if (reading.store) {
            reading.store->set(hotKey, enabled);
            unwritten.written =
                LYWriteFileBytes(storePath_, reading.store->text(), LYFilePlacement::Replace, 0600);
        }
    }
    if (!reading.store)
        return tell(reading.fault);
    if (unwritten.written != 0)
        return tell(unwritten);
    ++changes_;
    if (onSet)
        onSet(hotKey, enabled);
}

std::shared_ptr<SimSymbolicHotKeys::Reading> SimSymbolicHotKeys::readStore() {
    // Taken before the file is read: if the file changes in between, the newer content is cached
    // under the older stamp and the next call simply reads again. The other order could keep stale
    // content under a fresh stamp.
    const Stamp now = stamp();
    std::lock_guard guard(mutex_);
    // An empty cachedStamp_ differs even from the stamp of a missing file, so the first call reads
    // in every case and cached_ is set before it is returned.
    if (cachedStamp_ != now) {
        cached_ = std::make_shared<Reading>(readFile());
        cachedStamp_ = now;
    }
    return cached_;
}

SimSymbolicHotKeys::Reading SimSymbolicHotKeys::readFile() const {
    Reading reading;
    // Missing gives an empty store, so the first change can create the file. Any status besides
    // Missing and Read leaves the store unset, which makes isEnabled() answer true and
    // setEnabled() refuse.
    reading.fault.read = LYReadFileBytes(storePath_, 0, LYStoreLimit, std::nullopt);
    LYFileBytes &file = reading.fault.read;
    if (file.status == LYFileBytes::Status::Missing)
        reading.store = SimSymbolicHotKeysText();
    else if (file.status == LYFileBytes::Status::Read)
        reading.store = SimSymbolicHotKeysText::parse(file.bytes, &reading.fault.text);
    file.bytes.clear(); // the store holds what is needed
    return reading;
}

bool SimSymbolicHotKeys::firstTelling(Reading &reading, int hotKey) {
    if (!onFault)
        return false;
    // Threads may share one reading, so its told marks change only under the mutex. It is released
    // before the caller runs onFault.
    std::lock_guard guard(mutex_);
    if (!reading.store)
        return !std::exchange(reading.toldFile, true);
    return reading.toldValues.insert(hotKey).second;
}

void SimSymbolicHotKeys::tell(const Fault &fault) const {
    if (onFault)
        onFault(fault);
}

SimSymbolicHotKeys::Stamp SimSymbolicHotKeys::stamp() const {
    struct stat status {};
    if (::stat(storePath_.c_str(), &status) != 0)
        return {};
    return {true,
            uint64_t(status.st_dev),
            uint64_t(status.st_ino),
            int64_t(status.st_size),
            int64_t(status.st_mtim.tv_sec),
            int64_t(status.st_mtim.tv_nsec)};
}
