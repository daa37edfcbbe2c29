#include "platform/host/LYHostInstanceChannel.h"

#include "base/LYPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// sun_path holds the path and its terminating zero.
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// Notice names are short; a longer line is a confused or hostile peer.
constexpr qint64 kMaxNoticeBytes = 2048;

bool isPrivateFolder(const QByteArray &folder) {
    struct stat info {};
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

bool peerIsThisUser(qintptr fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

std::optional<sockaddr_un> socketAddress(const QByteArray &path) {
    if (path.size() > kMaxSocketPath)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

QString systemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

LYHostInstanceChannel::LYHostInstanceChannel() = default;

LYHostInstanceChannel::~LYHostInstanceChannel() {
    stopListening();
}

std::optional<QByteArray> LYHostInstanceChannel::socketPath(QString *message) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        // Named after the data folder, so instances with different data homes
        // sharing one runtime folder never take each other's socket.
        const QByteArray tag =
            QCryptographicHash::hash(QFile::encodeName(LYDataFolder()), QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        const QByteArray path = runtime + "/lanye-" + tag + ".sock";
        if (path.size() <= kMaxSocketPath)
            return path;
    }
    const QByteArray data = QFile::encodeName(LYDataFolder());
    const QByteArray path = data + "/.instance.sock";
    if (isPrivateFolder(data) && path.size() <= kMaxSocketPath)
        return path;
    if (message)
        *message = QStringLiteral("实例通道无处可建：运行时文件夹与数据文件夹须只属于当前用户（0700），"
                                  "且套接字路径不超过 %1 字节（“%2”）。")
                       .arg(kMaxSocketPath)
                       .arg(QString::fromUtf8(path));
    return std::nullopt;
}

bool LYHostInstanceChannel::listen(QString *message) {
    stopListening();
    const std::optional<QByteArray> path = socketPath(message);
    if (!path)
        return false;
    const auto fail = [&](const QString &text, int fd) {
        if (fd >= 0)
            ::close(fd);
        if (message)
            *message = QStringLiteral("实例通道“%1”：%2").arg(QString::fromUtf8(*path), text);
        return false;
    };

    struct stat existing {};
    if (::lstat(path->constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return fail(QStringLiteral("该位置已有其他文件"), -1);
        ::unlink(path->constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(systemText(errno), -1);
    const sockaddr_un address = *socketAddress(*path);
    // The folder is private, so nobody can reach the socket before chmod
    // narrows it from the umask's mode.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(systemText(errno), fd);
    if (::chmod(path->constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const int code = errno;
        ::unlink(path->constData());
        return fail(systemText(code), fd);
    }

    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(fd)) {
        server_.reset();
        ::unlink(path->constData());
        return fail(QStringLiteral("无法监听"), fd);
    }
    path_ = *path;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [this] { acceptConnections(); });
    return true;
}

void LYHostInstanceChannel::stopListening() {
    if (!server_)
        return;
    server_.reset();
    ::unlink(path_.constData());
    path_.clear();
}

bool LYHostInstanceChannel::post(const QString &name) {
    const std::optional<QByteArray> path = socketPath(nullptr);
    if (!path)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const sockaddr_un address = *socketAddress(*path);
    const QByteArray line = name.toUtf8() + '\n';
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
    ::close(fd);
    return sent;
}

void LYHostInstanceChannel::acceptConnections() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readNotices(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            readNotices(socket);
            socket->deleteLater();
        });
        // Data may have arrived before the connections above existed.
        readNotices(socket);
    }
}

void LYHostInstanceChannel::readNotices(QLocalSocket *socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxNoticeBytes + 1);
        if (!line.endsWith('\n'))
            return socket->abort();
        if (line.size() > 1 && onNotification)
            onNotification(QString::fromUtf8(line.chopped(1)));
    }
    if (socket->bytesAvailable() > kMaxNoticeBytes)
        socket->abort();
}
