/*
 * Manages starting at login through one desktop entry file. registerItem() writes the whole entry,
 * unregisterItem() deletes it, and status() parses it and compares it with what would be written
 * now. Writing and comparing both go through execValue(), so the command is matched in its escaped
 * form.
 */
#include "platform/host/LYHostLoginItem.h"

#include "base/LYJsonFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <unistd.h>

namespace {

const QString kDomain = QStringLiteral("LYLoginItem");
// An autostart entry is a few lines; anything larger is not ours.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The program as one quoted argument of an Exec key: the characters the
// desktop-entry format reserves inside quotes are escaped, then backslashes
// once more for the string value, and a percent sign is doubled so that it is
// no field code.
QString execValue(const QString &program) {
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // This must follow the loop, so that the backslashes added there are doubled too: /opt/a$b
    // becomes /opt/a\$b and then /opt/a\\$b, and a backslash in the path ends up as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// The keys of the "[Desktop Entry]" group.
QHash<QString, QString> entryKeys(const QByteArray &bytes) {
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QString &raw : QString::fromUtf8(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Another group's header ends the entry, so an Exec key in a later group does not
            // replace the one that counts.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The line is split at its first equals sign, so a value may contain more of them. A line
        // that starts with one has no key and is skipped; of a repeated key the last value stays.
        if (inEntry && equals > 0 && !line.startsWith(u'#'))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

LYHostLoginItem::LYHostLoginItem(QString program, QString name)
    : program_(std::move(program)), name_(std::move(name)) {}

QString LYHostLoginItem::entryPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" + name_ +
           ".desktop";
}

LYLoginItemStatus LYHostLoginItem::status() {
    QByteArray bytes;
    QString message;
    switch (LYReadBoundedFile(entryPath(), kMaxEntryBytes, &bytes, &message)) {
    case LYReadStatus::Missing:
        return LYLoginItemStatus::NotRegistered;
    case LYReadStatus::Failed:
        return LYLoginItemStatus::NotFound;
    case LYReadStatus::Read:
        break;
    }
    const QHash<QString, QString> keys = entryKeys(bytes);
    // An entry that starts another path, as after the program has been moved, does not count as
    // this item.
    if (keys.value(QStringLiteral("Type")) != QStringLiteral("Application") ||
        keys.value(QStringLiteral("Exec")) != execValue(program_))
        return LYLoginItemStatus::NotFound;
    // The entry is ours but has been switched off, by either of two keys. Only these exact
    // lower-case values count.
    if (keys.value(QStringLiteral("Hidden")) == QStringLiteral("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return LYLoginItemStatus::RequiresApproval;
    return LYLoginItemStatus::Enabled;
}

bool LYHostLoginItem::registerItem(LYError *error) {
    const QString path = entryPath();
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=岚页\n"
                                            "Exec=%1\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue(program_))
                                 .toUtf8();
    QString message;
    // The autostart folder may not exist yet, so it is made before the file. The new entry has no
    // Hidden key and is enabled, so registering again also undoes a switch-off.
    if (!LYCreateFolders(QFileInfo(path).path(), &message) || !LYWriteFileAtomically(path, entry, &message))
        return LYFail(error, kDomain, 1, message);
    return true;
}

bool LYHostLoginItem::unregisterItem(LYError *error) {
    const QString path = entryPath();
    // An entry that is already gone counts as success, so unregistering twice does no harm.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return LYFail(error, kDomain, 2,
                      LYFileErrorText(QStringLiteral("无法删除文件"), path, LYSystemErrorText(errno)));
    return true;
}
