/*
 * Moves settings and JSON data between memory and disk, and turns each failure into text for the
 * interface. Reads go through readFile and writes through writeThroughTemporary, which translate
 * the byte layer's status or errno value into *message. LYWriteStoreFile adds link following and
 * checks on the existing target before that write, while LYBackUpFile chains a bounded read, a
 * search for an identical copy and a write under a new name. Outputs are set on success and
 * *message on failure, so callers must test the returned status before using either.
 */
#include "base/LYJsonFile.h"

#include "base/LYFileBytes.h"
#include "base/LYFileFaultWords.h"
#include "base/LYScopedUUIDSequence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>
#include <cerrno>
#include <climits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fileText(const char *attempt, const QString &path, int code) {
    return LYFileErrorText(QString::fromUtf8(attempt), path, LYSystemErrorText(code));
}

// Pads each line but the first, because the caller places that one right after the key. With 4
// spaces, the lines `{`, `    "b": 1`, `}` become `{`, `        "b": 1`, `    }`.
QByteArray indentLines(const QByteArray &text, int spaces) {
    QByteArray out;
    const QByteArray pad(spaces, ' ');
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n' + pad;
        out += lines[i];
    }
    return out;
}

QByteArray prettyValue(const QJsonValue &value) {
    // Wrap in an array so scalars and containers go through one writer.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Indented).trimmed();
    // "[\n    <value>\n]" -> "<value>" with its own indentation shifted back.
    text = text.mid(1, text.size() - 2).trimmed();
    // Takes one level of four spaces off each line after the first, undoing the wrapping array.
    // Line feeds inside JSON strings are written as escapes, so this touches layout only and never
    // a string's content.
    return text.replace("\n    ", "\n");
}

// The atomic write every store's file goes through (LYWriteFileBytes).
bool writeThroughTemporary(const QString &path, const QByteArray &bytes, LYFilePlacement placement,
                           mode_t mode, QString *message) {
    const int error =
        LYWriteFileBytes(QFile::encodeName(path).toStdString(), bytes.toStdString(), placement, mode);
    if (error != 0)
        *message = fileText("无法写入文件", path, error);
    return error == 0;
}

QString notARegularFileText(mode_t mode) {
    return QString::fromStdString(LYNotRegularWords(mode));
}

QString otherOwnerText(uid_t owner) {
    return QStringLiteral("属于另一个用户（用户号 %1）").arg(owner);
}

} // namespace

namespace {

// The bounded read under every file read (LYReadFileBytes), its refusals in words.
LYReadStatus readFile(const QString &path, qint64 maxBytes, std::optional<uid_t> owner, QByteArray *bytes,
                      QString *message) {
    LYFileBytes file = LYReadFileBytes(QFile::encodeName(path).toStdString(), 0, maxBytes, owner);
    switch (file.status) {
    case LYFileBytes::Status::Read:
        *bytes = QByteArray::fromStdString(file.bytes);
        return LYReadStatus::Read;
    case LYFileBytes::Status::Missing:
        // *message stays untouched here, so a caller that treats a missing file as an error must
        // supply its own wording, as readForCopy does.
        return LYReadStatus::Missing;
    // The remaining statuses mean something is there but was not delivered; *bytes keeps its
    // earlier value.
    default:
        *message = LYFileReadFaultText(file);
        return LYReadStatus::Failed;
    }
}

} // namespace

QString LYFileReadFaultText(const LYFileBytes &file) {
    switch (file.status) {
    case LYFileBytes::Status::Read:
        return {};
    case LYFileBytes::Status::Missing:
        return LYSystemErrorText(ENOENT);
    case LYFileBytes::Status::System:
        return LYSystemErrorText(file.error);
    case LYFileBytes::Status::NotRegular:
        return notARegularFileText(file.mode);
    case LYFileBytes::Status::OtherOwner:
        return otherOwnerText(file.owner);
    case LYFileBytes::Status::TooLarge:
        return QStringLiteral("文件过大");
    }
    // Reached only if status holds none of the listed values. With no default label above, a
    // compiler can warn when a new status has no case.
    return {};
}

LYReadStatus LYReadBoundedFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *message) {
    return readFile(path, maxBytes, std::nullopt, bytes, message);
}

// Passing the effective user is the one difference from LYReadBoundedFile, which asks for no
// particular owner.
LYReadStatus LYReadStoreFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *message) {
    return readFile(path, maxBytes, ::geteuid(), bytes, message);
}

QString LYFileErrorText(const QString &attempt, const QString &path, const QString &reason) {
    return QString::fromStdString(
        LYFileErrorWords(attempt.toStdString(), path.toStdString(), reason.toStdString()));
}

QString LYSystemErrorText(int code) {
    return QString::fromStdString(LYSystemErrorWords(code));
}

bool LYParseJsonObject(const QByteArray &bytes, QJsonObject *object, QString *message) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *message = error.errorString();
        return false;
    }
    // An array at the top level parses without error, so it has to be turned away separately.
    // *object is assigned only after this check.
    if (!document.isObject()) {
        *message = QStringLiteral("顶层不是对象");
        return false;
    }
    *object = document.object();
    return true;
}

bool LYReadableJsonFile(const QByteArray &bytes, qint64 readLimit, QString *message) {
    // A file of exactly readLimit bytes still passes. Testing the size first spares parsing bytes
    // that the read would refuse anyway.
    if (bytes.size() > readLimit) {
        *message = QStringLiteral("超过 %1 字节的读取上限").arg(QString::number(readLimit));
        return false;
    }
    QJsonObject object;
    return LYParseJsonObject(bytes, &object, message);
}

QByteArray LYPrettyJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray LYPrettyJsonOrdered(const LYOrderedJsonObject &object) {
    if (object.empty())
        return "{\n}";
    QByteArray out = "{\n";
    for (size_t i = 0; i < object.size(); ++i) {
        const auto &[key, value] = object[i];
        // The key goes through Qt's writer inside a one-element array so that quotes and control
        // characters are escaped; cutting the first and last byte turns `["name"]` into `"name"`.
        // Keys are not compared with each other, so a repeated key is written twice.
        const QByteArray keyText = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        out += "    " + keyText.mid(1, keyText.size() - 2) + ": " + indentLines(prettyValue(value), 4);
        out += i + 1 < object.size() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

bool LYWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *message) {
    return writeThroughTemporary(path, bytes, LYFilePlacement::Replace, 0600, message);
}

namespace {

// What path names once every symbolic link at its end is followed (path
// itself when it is no link); a link to nothing gives where the file would be.
QString linkTarget(const QString &path) {
    // The kernel's own bound on a chain of links; a longer chain stays a link
    // and fails where it is used (ELOOP).
    constexpr int maximumHops = 40;
    QString current = path;
    for (int hop = 0; hop < maximumHops; ++hop) {
        const QByteArray name = QFile::encodeName(current);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        // A negative length ends the chain: current is no link, or does not exist. A length that
        // fills the buffer may be a cut-off target, so the link itself is returned instead of a
        // wrong path.
        if (length < 0 || length >= target.size())
            return current;
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        // A relative target counts from the folder holding the link: `/a/b/link` pointing to
        // `../c/f` gives `/a/b/../c/f`. The ".." stays for the system to resolve, since removing
        // it as text could give another place when `b` is itself a link.
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + "/" + next;
    }
    return current;
}

} // namespace

// Resolves the link first, so that the replacement lands on the target and the link survives. A
// new file gets 0600; an existing one keeps only its owner bits, so 0644 becomes 0600 and 0755
// becomes 0700.
bool LYWriteStoreFile(const QString &path, const QByteArray &bytes, QString *message) {
    const QString target = linkTarget(path);
    struct stat info {};
    // lstat, not stat: a link that linkTarget could not finish following must show up as a link
    // below.
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0) {
        // Only a missing target may be created; any other error, such as a folder that cannot be
        // searched, stops the write.
        if (errno != ENOENT) {
            *message = fileText("无法写入文件", target, errno);
            return false;
        }
        return writeThroughTemporary(target, bytes, LYFilePlacement::Replace, 0600, message);
    }
    const auto refuse = [&](const QString &reason) {
        *message = LYFileErrorText(QStringLiteral("无法写入文件"), target, reason);
        return false;
    };
    if (S_ISLNK(info.st_mode))
        return refuse(LYSystemErrorText(ELOOP));
    if (!S_ISREG(info.st_mode))
        return refuse(notARegularFileText(info.st_mode));
    if (info.st_uid != ::geteuid())
        return refuse(otherOwnerText(info.st_uid));
    // A file its owner made read-only is not replaced behind their back.
    if ((info.st_mode & S_IWUSR) == 0)
        return refuse(LYSystemErrorText(EACCES));
    // The replacement keeps the owner's bits and never gives others any.
    return writeThroughTemporary(target, bytes, LYFilePlacement::Replace, info.st_mode & 0700, message);
}

bool LYCreateFolders(const QString &path, QString *message) {
    std::string failed;
    // The path is made absolute and cleaned first. The message names the folder reported in
    // failed, which can be a parent of the one asked for.
    const int error = LYMakeFolders(
        QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString(), &failed);
    if (error != 0)
        *message = fileText("无法创建文件夹", QFile::decodeName(QByteArray::fromStdString(failed)), error);
    return error == 0;
}

namespace {

// Backups copy stores that each have their own limit; 64 MiB bounds them all.
bool readForCopy(const QString &from, QByteArray *bytes, QString *message) {
    constexpr qint64 limit = 64LL * 1024 * 1024;
    QString reason;
    switch (LYReadBoundedFile(from, limit, bytes, &reason)) {
    // A missing source is a failure for a copy, unlike for a store, which can fall back to
    // defaults.
    case LYReadStatus::Missing:
        *message = fileText("无法读取文件", from, ENOENT);
        return false;
    case LYReadStatus::Failed:
        *message = LYFileErrorText(QStringLiteral("无法读取文件"), from, reason);
        return false;
    case LYReadStatus::Read:
        break;
    }
    return true;
}

// A regular file of this user in folder, named prefix…".json", holding bytes.
std::optional<QString> identicalBackup(const QString &folder, const QString &prefix,
                                       const QByteArray &bytes) {
    const QDir dir(folder);
    for (const QString &name : dir.entryList({prefix + "*.json"}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        QByteArray held;
        QString reason;
        // Comparing sizes first avoids reading files that cannot match, and the same size then
        // bounds the read. A candidate that cannot be read, or has another owner, is passed over
        // and its reason dropped, so the worst outcome is one more copy.
        if (QFileInfo(path).size() == bytes.size() &&
            LYReadStoreFile(path, bytes.size(), &held, &reason) == LYReadStatus::Read && held == bytes)
            return path;
    }
    return std::nullopt;
}

} // namespace

bool LYBackUpFile(const QString &from, const QString &prefix, QString *backup, QString *message) {
    QByteArray bytes;
    if (!readForCopy(from, &bytes, message))
        return false;
    // This is the folder of the path as given; if from is a link, the backup lies beside the link,
    // not beside its target.
    const QString folder = QFileInfo(from).absolutePath();
    if (const std::optional<QString> existing = identicalBackup(folder, prefix, bytes)) {
        *backup = *existing;
        return true;
    }
    const QString fresh = folder + "/" + prefix + LYNewUUIDString() + ".json";
    // NewNameOnly keeps an existing file from being replaced should the name be taken. *backup is
    // set only once the write has succeeded.
    if (!writeThroughTemporary(fresh, bytes, LYFilePlacement::NewNameOnly, 0600, message))
        return false;
    *backup = fresh;
    return true;
}

bool LYIsTemporaryFileName(const QString &name) {
    static const QString marker = QStringLiteral(".tmp-");
    // Where the marker must start, counted back from the six final characters.
    // `.switcher.json.tmp-Ab12Cd` has 25 characters, so at is 25 - 5 - 6 = 14, just past
    // `.switcher.json`. Names too short give a value below 1 and are refused before mid is used.
    const qsizetype at = name.size() - marker.size() - 6;
    if (!name.startsWith('.') || at < 1 || name.mid(at, marker.size()) != marker)
        return false;
    for (const QChar c : name.right(6))
        if (!(c.isDigit() || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

QString LYResolvedLocation(const QString &path) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // canonicalFilePath is empty when the folder does not exist; the cleaned absolute folder is
    // used then. Only the folder is resolved, so a link in the last component keeps its own name.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString base = folder.isEmpty() ? info.absolutePath() : folder;
    return base + "/" + info.fileName();
}

QString LYNewUUIDString() {
    // A held sequence takes precedence over random values, which also makes the names of backups
    // predictable in a test.
    if (const std::optional<QString> sequenced = LYScopedUUIDSequence::next())
        return *sequenced;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
