/*
 * Turns the folder paths computed as standard strings into QString and builds the file paths on
 * top of them. Nothing is cached, so each call computes its path again. Only LYEnsureDataFolder
 * touches the disk.
 */
#include "base/LYPaths.h"

#include "base/LYFolderPaths.h"
#include "base/LYJsonFile.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Paths from the environment are UTF-8, as Qt reads them.
QString text(const std::string &path) {
    return QString::fromUtf8(path);
}

} // namespace

QString LYHomeFolder() {
    return text(LYHomeFolderPath());
}

QString LYApplicationSupportFolder() {
    return text(LYEnvironmentFolderPath("XDG_DATA_HOME", ".local/share"));
}

QString LYDataFolder() {
    return text(LYDataFolderPath());
}

QString LYDataFile(const QString &name) {
    return LYDataFolder() + "/" + name;
}

QString LYConfigFolder() {
    return text(LYConfigFolderPath());
}

QString LYDefaultsFile() {
    return LYConfigFolder() + QStringLiteral("/defaults.ini");
}

QString LYPreferencesFolder() {
    return LYConfigFolder() + QStringLiteral("/preferences");
}

QString LYStateFolder() {
    return text(LYStateFolderPath());
}

bool LYEnsureDataFolder(LYError *error) {
    const QString folder = LYDataFolder();
    const QByteArray path = QFile::encodeName(folder);
    QString message;
    if (!LYCreateFolders(folder, &message))
        return LYFail(error, "NSPOSIXErrorDomain", errno, message);
    // A second look after creation, with stat rather than lstat, so a link to a folder is
    // accepted.
    struct stat info {};
    const auto fail = [&](int code) {
        return LYFail(error, "NSPOSIXErrorDomain", code,
                      LYFileErrorText(QStringLiteral("无法使用文件夹"), folder, LYSystemErrorText(code)));
    };
    // errno is passed by value before the message is built, so later calls cannot change the
    // reported code.
    if (::stat(path.constData(), &info) != 0)
        return fail(errno);
    // stat succeeded here and set no errno, so the code is chosen by hand.
    if (!S_ISDIR(info.st_mode))
        return fail(ENOTDIR);
    return true;
}
