/*
 * Narrows the permissions of the program's folders and files to their owner and removes leftover
 * temporary files, picking them by name.
 */
#include "base/LYOwnFolders.h"

#include "base/LYDataFileNames.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void LYMakeOwnerOnly(const QString &path) {
    // O_NONBLOCK: a pipe standing where a file should be must not block the start.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The checks and the change use one descriptor, so they concern the same file even if the path
    // is replaced meanwhile. Mode 0644 becomes 0600, and 0500 stays.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) &&
        info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, info.st_mode & ~mode_t(S_IRWXG | S_IRWXO) & 07777);
    ::close(fd);
}

void LYTidyOwnFolders() {
    // Links are resolved here because LYMakeOwnerOnly refuses a path that ends in one. The result
    // is empty when the folder does not exist, which skips it.
    const QString data = QFileInfo(LYDataFolder()).canonicalFilePath();
    if (!data.isEmpty()) {
        LYMakeOwnerOnly(data);
        const QDir folder(data);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!LYIsOwnDataFileName(name))
                continue;
            if (LYIsTemporaryFileName(name))
                QFile::remove(folder.filePath(name));
            else
                LYMakeOwnerOnly(folder.filePath(name));
        }
    }
    const QString config = QFileInfo(LYConfigFolder()).canonicalFilePath();
    if (!config.isEmpty()) {
        LYMakeOwnerOnly(config);
        LYMakeOwnerOnly(config + "/" + QFileInfo(LYDefaultsFile()).fileName());
    }
}
