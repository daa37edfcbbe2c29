#include "base/LYFileLock.h"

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

int lockWaiting(int fd) {
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

} // namespace

LYFileLock::LYFileLock(std::string path) : path_(std::move(path)) {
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
    if (const int refused = lockWaiting(fd_); refused != 0)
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
