#include "platform/host/LYAcquireInstance.h"

#include "base/LYDataFileNames.h"
#include "base/LYJsonFile.h"
#include "base/LYOwnFolders.h"
#include "base/LYPaths.h"
#include "platform/host/LYHostInstanceChannel.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int LYInstanceFD = -1;

namespace {

LYInstanceLock unavailable(const QString &text, QString *failure) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    if (failure)
        *failure = text;
    return LYInstanceLock::Unavailable;
}

LYInstanceLock unavailable(const char *attempt, const QString &path, int code, QString *failure) {
    return unavailable(LYFileErrorText(QString::fromUtf8(attempt), path, LYSystemErrorText(code)), failure);
}

void closeLockFile() {
    ::close(LYInstanceFD);
    LYInstanceFD = -1;
}

} // namespace

LYInstanceLock LYTakeInstanceLock(QString *failure) {
    LYError error;
    if (!LYEnsureDataFolder(&error))
        return unavailable(error.description, failure);
    const QString path = LYDataFile(LYInstanceLockFileName);
    // O_CLOEXEC: the guardian is started from this executable and must never
    // inherit the lock, or quitting would not release it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return unavailable("无法打开实例锁文件", path, errno, failure);
    LYInstanceFD = fd;

    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        // No other instance writes now: the start is the moment to make the
        // folders private again and to clear what an interrupted write left.
        LYTidyOwnFolders();
        return LYInstanceLock::Held;
    }

    const int code = errno;
    closeLockFile();
    if (code != EWOULDBLOCK)
        return unavailable("无法锁定实例锁文件", path, code, failure);
    // The running instance shows itself and comes forward when it gets this.
    LYHostInstanceChannel().post(QStringLiteral("local.lanye.reopen"));
    return LYInstanceLock::HeldElsewhere;
}

bool LYAcquireInstance() {
    return LYTakeInstanceLock() == LYInstanceLock::Held;
}

void LYReleaseInstance() {
    if (LYInstanceFD < 0)
        return;
    ::flock(LYInstanceFD, LOCK_UN);
    closeLockFile();
}
