#pragma once

#include <cerrno>
#include <limits>
#include <string>
#include <sys/types.h>

// An exclusive lock (flock) on the file that stands at a path, for processes
// that replace or remove a shared file only while they hold the lock on it:
// once it is held, the path names the locked file, and no process that keeps
// to the lock changes that until the lock goes with this object. A process
// that replaces the file under the lock leaves its waiters the old one; they
// find the path changed and wait for the new one. Holders keep the lock for a
// few file steps only; a waiter that must not hang on another process (a main
// thread) bounds its wait and goes on unlocked when it runs out.
// Without Qt, for the hot-key guardian process.
class LYFileLock {
  public:
    // A wait that lasts as long as the holder keeps the lock.
    static constexpr double WaitWithoutBound = std::numeric_limits<double>::infinity();

    // Opens the file at path (a symbolic link is not followed, nothing is
    // created) and waits for its lock, longestWait seconds of real time at
    // most in all: the holder is another process, on the real clock.
    LYFileLock(std::string path, double longestWait);
    ~LYFileLock();
    LYFileLock(const LYFileLock &) = delete;
    LYFileLock &operator=(const LYFileLock &) = delete;

    // 0 when the lock is held. ENOENT: no file stands at the path (none did,
    // or it was removed during the wait). ETIMEDOUT: another holder kept the
    // lock past the longest wait. Another errno: the file could not be
    // opened, or the file system refused the lock (ENOLCK on NFS without its
    // lock service). After ETIMEDOUT or a refusal, the file that stood there
    // is open, unlocked.
    int error() const { return error_; }
    const std::string &path() const { return path_; }
    // Whether a file was opened: the one that stood at the path.
    bool opened() const { return fd_ >= 0; }
    // What stands at name: 0 when it is the opened file, ENOENT when nothing,
    // ESTALE when another file (or the errno of the look-up).
    int standsAt(const std::string &name) const;

  private:
    // Opens and locks the file at the path: 0 when it still stands there
    // once locked; EAGAIN when it was replaced during the wait (closed again).
    int lockOnce();

    std::string path_;
    double deadline_; // monotonic seconds; infinite without a bound
    int fd_ = -1;
    int error_ = EAGAIN;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
