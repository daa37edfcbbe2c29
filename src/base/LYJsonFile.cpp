#include "base/LYJsonFile.h"

#include "base/LYScopedUUIDSequence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool writeAll(int fd, const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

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
    return text.replace("\n    ", "\n");
}

} // namespace

namespace {

// Reads an opened file whole after checking it is a regular file of at most
// maxBytes (and, when given, that it belongs to owner).
LYReadStatus readOpenedFile(int fd, qint64 maxBytes, std::optional<quint32> owner, QByteArray *bytes,
                            QString *message) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *message = systemText(errno);
        return LYReadStatus::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        *message = QStringLiteral("不是普通文件");
        return LYReadStatus::Failed;
    }
    if (owner && info.st_uid != *owner) {
        *message = systemText(EPERM);
        return LYReadStatus::Failed;
    }
    if (info.st_size > maxBytes) {
        *message = QStringLiteral("文件过大");
        return LYReadStatus::Failed;
    }
    QByteArray data;
    data.resize(static_cast<qsizetype>(info.st_size));
    qsizetype total = 0;
    // Read at most the limit plus one byte, so a file that grew meanwhile is caught.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *message = systemText(errno);
            return LYReadStatus::Failed;
        }
        if (got == 0)
            break;
        if (total + got > maxBytes) {
            *message = QStringLiteral("文件过大");
            return LYReadStatus::Failed;
        }
        if (total + got > data.size())
            data.resize(total + got);
        std::memcpy(data.data() + total, chunk, static_cast<size_t>(got));
        total += got;
    }
    data.resize(total);
    *bytes = data;
    return LYReadStatus::Read;
}

LYReadStatus readFile(const QString &path, int extraFlags, qint64 maxBytes, std::optional<quint32> owner,
                      QByteArray *bytes, QString *message) {
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return LYReadStatus::Missing;
        *message = systemText(errno);
        return LYReadStatus::Failed;
    }
    return readOpenedFile(fd.get(), maxBytes, owner, bytes, message);
}

} // namespace

LYReadStatus LYReadBoundedFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *message) {
    return readFile(path, 0, maxBytes, std::nullopt, bytes, message);
}

LYReadStatus LYReadOwnedFileNoFollow(const QString &path, qint64 maxBytes, quint32 ownerUID,
                                     QByteArray *bytes, QString *message) {
    // O_NOFOLLOW refuses a link in the last component with ELOOP.
    return readFile(path, O_NOFOLLOW, maxBytes, ownerUID, bytes, message);
}

bool LYParseJsonObject(const QByteArray &bytes, QJsonObject *object, QString *message) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *message = error.errorString();
        return false;
    }
    if (!document.isObject()) {
        *message = QStringLiteral("顶层不是对象");
        return false;
    }
    *object = document.object();
    return true;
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
        const QByteArray keyText = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        out += "    " + keyText.mid(1, keyText.size() - 2) + ": " + indentLines(prettyValue(value), 4);
        out += i + 1 < object.size() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

bool LYWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *message) {
    const QFileInfo target(path);
    const QByteArray pattern =
        QFile::encodeName(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    QByteArray temporary = pattern;
    // mkstemp creates the file 0600 before anything is written.
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        *message = systemText(errno);
        return false;
    }
    const auto fail = [&](int code) {
        *message = systemText(code);
        ::unlink(temporary.constData());
        return false;
    };
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(errno);
    return true;
}

bool LYCreateFolders(const QString &path, QString *message) {
    QStringList missing;
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            *message = systemText(errno);
            return false;
        }
    }
    return true;
}

bool LYCopyFileExact(const QString &from, const QString &to, QString *message) {
    QByteArray bytes;
    // Backups copy stores that each have their own limit; 64 MiB bounds them all.
    constexpr qint64 limit = 64LL * 1024 * 1024;
    if (LYReadBoundedFile(from, limit, &bytes, message) != LYReadStatus::Read) {
        if (message->isEmpty())
            *message = systemText(ENOENT);
        return false;
    }
    FileDescriptor fd(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        *message = systemText(errno);
        return false;
    }
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        *message = systemText(errno);
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    return true;
}

QString LYResolvedLocation(const QString &path) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString base = folder.isEmpty() ? info.absolutePath() : folder;
    return base + "/" + info.fileName();
}

QString LYNewUUIDString() {
    if (const std::optional<QString> sequenced = LYScopedUUIDSequence::next())
        return *sequenced;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
