/*
 * Keeps a table of helper entry points that static LYTestHelper objects fill before main, and runs
 * the one the environment names. The other half finds the program's executable and copies it
 * together with its modules.
 */
#include "support/LYTestHelper.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

std::map<std::string, LYTestHelper::Main> &helpers() {
    // Local to the function so that it exists at the first registration, whatever the order in
    // which the test files' static objects are made.
    static std::map<std::string, LYTestHelper::Main> registered;
    return registered;
}

} // namespace

LYTestHelper::LYTestHelper(const char *name, Main main) {
    helpers()[name] = main;
}

std::optional<int> LYRunTestHelper() {
    if (!qEnvironmentVariableIsSet(LYTestHelperVariable))
        return std::nullopt;
    const QByteArray name = qgetenv(LYTestHelperVariable);
    const auto found = helpers().find(name.toStdString());
    if (found == helpers().end()) {
        std::fprintf(stderr, "no test helper named %s\n", name.constData());
        return 64;
    }
    return found->second();
}

QString LYProgramPath() {
    const QString named = qEnvironmentVariable("LANYE_BINARY");
    if (!named.isEmpty())
        return named;
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    // readlink() adds no terminating zero, so the length it answers bounds the name.
    const QString binary = length > 0 ? QFile::decodeName(QByteArray(self, int(length))) : QString();
    return QFileInfo(binary).path() + "/lanye";
}

QString LYCopyProgram(const QString &folder) {
    const QFileInfo program(LYProgramPath());
    QDir().mkpath(folder);
    QStringList files{program.fileName()};
    files << program.dir().entryList({QStringLiteral("lanye-*.so")}, QDir::Files);
    for (const QString &file : files)
        QFile::copy(program.dir().filePath(file), folder + "/" + file);
    return folder + "/" + program.fileName();
}
