#include "platform/sim/SimSymbolicHotKeys.h"

#include "base/LYJsonFile.h"
#include "base/LYPaths.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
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
        QJsonObject store = readStore();
        store.insert(QString::number(hotKey), enabled);
        if (!LYWriteFileAtomically(storePath_, LYPrettyJson(store), &message))
            return;
    }
    if (onSet)
        onSet(hotKey, enabled);
}

QJsonObject SimSymbolicHotKeys::readStore() const {
    QByteArray bytes;
    QString message;
    QJsonObject store;
    if (LYReadBoundedFile(storePath_, LYStoreLimit, &bytes, &message) == LYReadStatus::Read)
        LYParseJsonObject(bytes, &store, &message);
    return store;
}
