#include "base/LYPaths.h"

#include "base/LYJsonFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace {

QString environmentFolder(const char *name, const QString &fallbackBelowHome) {
    const QString value = qEnvironmentVariable(name);
    // XDG says relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return LYHomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

QString LYHomeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString LYApplicationSupportFolder() {
    return environmentFolder("XDG_DATA_HOME", ".local/share");
}

QString LYDataFolder() {
    return LYApplicationSupportFolder() + QStringLiteral("/岚页");
}

QString LYDataFile(const QString &name) {
    return LYDataFolder() + "/" + name;
}

QString LYConfigFolder() {
    return environmentFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/岚页");
}

QString LYDefaultsFile() {
    return LYConfigFolder() + QStringLiteral("/defaults.ini");
}

QString LYPreferencesFolder() {
    return LYConfigFolder() + QStringLiteral("/preferences");
}

QString LYStateFolder() {
    return environmentFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/岚页");
}

bool LYEnsureDataFolder(LYError *error) {
    const QString folder = LYDataFolder();
    const QByteArray path = QFile::encodeName(folder);
    QString message;
    if (!LYCreateFolders(folder, &message))
        return LYFail(error, "NSPOSIXErrorDomain", errno, message);
    struct stat info {};
    const auto fail = [&](int code) {
        return LYFail(error, "NSPOSIXErrorDomain", code,
                      LYFileErrorText(QStringLiteral("无法使用文件夹"), folder, LYSystemErrorText(code)));
    };
    if (::stat(path.constData(), &info) != 0)
        return fail(errno);
    if (!S_ISDIR(info.st_mode))
        return fail(ENOTDIR);
    return true;
}
