#include "base/LYFileLock.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Each replacement during a wait costs one more; the processes that keep to
// the lock replace a file a few times at most, so a file replaced this often
// is given up on (EAGAIN).
constexpr int LYLockTries = 100;

// flock has no timed wait: a bounded one tries again after short pauses,
// which grow up to this, so a lock let go is taken within a few milliseconds.
constexpr double LYLongestLockPause = 0.02;

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void pauseFor(double seconds) {
    const double whole = std::floor(seconds);
    timespec pause{time_t(whole), long((seconds - whole) * 1e9)};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int lockWaiting(int fd) {
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

// 0 once locked, ETIMEDOUT when still held elsewhere at deadline, or the
// errno of the refusal.
int lockBefore(int fd, double deadline) {
    if (std::isinf(deadline))
        return lockWaiting(fd);
    for (double pause = 0.001;; pause = std::min(pause * 2, LYLongestLockPause)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        const double left = deadline - monotonicSeconds();
        if (left <= 0)
            return ETIMEDOUT;
        pauseFor(std::min(pause, left));
    }
}

} // namespace

LYFileLock::LYFileLock(std::string path, double longestWait)
    : path_(std::move(path)), deadline_(monotonicSeconds() + longestWait) {
    for (int attempt = 0; attempt < LYLockTries && error_ == EAGAIN; ++attempt)
        error_ = lockOnce();
}

int LYFileLock::lockOnce() {
    // Read and write: NFS gives an exclusive lock to a writer only.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        return errno;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        return error;
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    if (const int refused = lockBefore(fd_, deadline_); refused != 0)
        return refused;
    const int standing = standsAt(path_);
    if (standing != 0)
        ::close(std::exchange(fd_, -1));
    return standing == ESTALE ? EAGAIN : standing;
}

LYFileLock::~LYFileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

int LYFileLock::standsAt(const std::string &name) const {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0)
        return errno;
    return info.st_dev == device_ && info.st_ino == inode_ ? 0 : ESTALE;
}
