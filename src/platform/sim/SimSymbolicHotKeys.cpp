#include "platform/sim/SimSymbolicHotKeys.h"

#include "base/LYJsonFile.h"
#include "base/LYPaths.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 LYStoreLimit = 64 * 1024;

// Holds an exclusive lock on a lock file for its lifetime; without the file
// the change goes ahead unlocked rather than not at all.
class StoreLock {
  public:
    explicit StoreLock(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StoreLock() {
        if (fd_ >= 0)
            ::close(fd_); // closing gives the lock back
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

  private:
    int fd_;
};

} // namespace

SimSymbolicHotKeys::SimSymbolicHotKeys(QString storePath) : storePath_(std::move(storePath)) {}

QString SimSymbolicHotKeys::defaultStorePath() {
    return LYStateFolder() + QStringLiteral("/simulated-desktop/symbolic-hotkeys.json");
}

bool SimSymbolicHotKeys::isEnabled(int hotKey) {
    return readStore().value(QString::number(hotKey)).toBool(true);
}

void SimSymbolicHotKeys::setEnabled(int hotKey, bool enabled) {
    if (refusesChanges_)
        return;
    QString message;
    if (!LYCreateFolders(QFileInfo(storePath_).path(), &message))
        return;
    {
        const StoreLock lock(storePath_ + QStringLiteral(".lock"));
        // Under the lock another process's change must be seen, whatever the stamp says.
        QJsonObject store = readFile();
        store.insert(QString::number(hotKey), enabled);
        if (!LYWriteFileAtomically(storePath_, LYPrettyJson(store), &message))
            return;
    }
    ++changes_;
    if (onSet)
        onSet(hotKey, enabled);
}

QJsonObject SimSymbolicHotKeys::readStore() {
    const Stamp now = stamp();
    std::lock_guard guard(mutex_);
    if (cachedStamp_ != now) {
        cached_ = now.exists ? readFile() : QJsonObject();
        cachedStamp_ = now;
    }
    return cached_;
}

QJsonObject SimSymbolicHotKeys::readFile() const {
    QByteArray bytes;
    QString message;
    QJsonObject store;
    if (LYReadBoundedFile(storePath_, LYStoreLimit, &bytes, &message) == LYReadStatus::Read)
        LYParseJsonObject(bytes, &store, &message);
    return store;
}

SimSymbolicHotKeys::Stamp SimSymbolicHotKeys::stamp() const {
    struct stat status {};
    if (::stat(QFile::encodeName(storePath_).constData(), &status) != 0)
        return {};
    return {true,
            quint64(status.st_dev),
            quint64(status.st_ino),
            qint64(status.st_size),
            qint64(status.st_mtim.tv_sec),
            qint64(status.st_mtim.tv_nsec)};
}
