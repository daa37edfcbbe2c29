/*
 * Passes short notice names between processes of one user over a Unix socket. post() connects,
 * sends one line and closes; in the listening process, socket notifiers drive accepting and
 * reading, and deliver() hands complete lines to onNotification. Both sides find the socket
 * through socketPath(), so they meet only when they see the same folders. connections_ is keyed by
 * descriptor, and closeConnection() is where an accepted connection leaves it. Work put off to a
 * later turn holds a weak reference to alive_, which stopListening() replaces to make that work
 * void.
 */
#include "platform/host/LYHostInstanceChannel.h"

#include "base/Dispatch.h"
#include "base/LYEchoedText.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// sun_path holds the path and its terminating zero.
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// What one readiness of a connection reads at most, so that a peer writing
// without pause cannot hold the main thread.
constexpr qsizetype kMaxReadPerTurn = 64 * 1024;

// stat() follows a symbolic link, so the folder it leads to is judged. The mask 077 covers all
// bits of group and others: 0700 passes, 0750 does not.
bool isPrivateFolder(const QByteArray &folder) {
    struct stat info {};
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

bool peerIsThisUser(qintptr fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel recorded these credentials when the peer connected; nothing the peer sends can
    // change them.
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

std::optional<sockaddr_un> socketAddress(const QByteArray &path) {
    if (path.size() > kMaxSocketPath)
        return std::nullopt;
    // The address starts out zeroed and at most kMaxSocketPath bytes are copied, so a terminating
    // zero always follows the path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

} // namespace

// One connection being read: what it sent after its last complete line, and
// the timer that closes it once it falls silent.
struct LYHostInstanceChannel::Connection {
    // The notifier does not own its descriptor; closeConnection() closes that after this object is
    // gone.
    std::unique_ptr<QSocketNotifier> readable;
    std::shared_ptr<LYTimer> idle;
    QByteArray partial;

    // The timer knows its connection only by descriptor number, which the kernel may soon give to
    // a new one, so it must not outlive this object.
    ~Connection() {
        if (idle)
            idle->invalidate();
    }
};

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
        // The name adds 28 bytes (7 + 16 + 5): /run/user/1000 gives a path of 42. If the result is
        // too long, the data folder is tried next.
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
                       .arg(LYEchoedText(QString::fromUtf8(path)));
    return std::nullopt;
}

bool LYHostInstanceChannel::listen(QString *message) {
    // This also clears wanted_, so a failed first attempt leaves no retry behind; only a listener
    // that once worked is set up again.
    stopListening();
    wanted_ = openListener(message);
    return wanted_;
}

bool LYHostInstanceChannel::openListener(QString *message) {
    const std::optional<QByteArray> path = socketPath(message);
    if (!path)
        return false;
    const auto fail = [&](const QString &text, int fd) {
        if (fd >= 0)
            ::close(fd);
        if (message)
            *message = QStringLiteral("实例通道“%1”：%2").arg(LYEchoedText(QString::fromUtf8(*path)), text);
        return false;
    };

    struct stat existing {};
    // lstat() does not follow a symbolic link, so a link found here counts as another file and is
    // refused, not removed.
    if (::lstat(path->constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return fail(QStringLiteral("该位置已有其他文件"), -1);
        ::unlink(path->constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(LYSystemErrorText(errno), -1);
    // socketPath() returns only paths that fit an address, so the optional holds a value.
    const sockaddr_un address = *socketAddress(*path);
    // The folder is private, so nobody can reach the socket before chmod
    // narrows it from the umask's mode.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(LYSystemErrorText(errno), fd);
    if (::chmod(path->constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        // unlink() may change errno, so the cause is kept first.
        const int code = errno;
        ::unlink(path->constData());
        return fail(LYSystemErrorText(code), fd);
    }
    listenFd_ = fd;
    path_ = *path;
    acceptable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(acceptable_.get(), &QSocketNotifier::activated, acceptable_.get(),
                     [this] { acceptConnections(); });
    return true;
}

void LYHostInstanceChannel::stopListening() {
    wanted_ = false;
    // Timers and retries of this listener find nothing to act on any more.
    alive_ = std::make_shared<int>(0);
    // closeConnection() erases from the map, which would break a range loop, so the first entry is
    // taken until none is left.
    while (!connections_.empty())
        closeConnection(connections_.begin()->first);
    closeListener();
}

void LYHostInstanceChannel::closeListener() {
    if (listenFd_ < 0)
        return;
    // The notifier goes before its descriptor is closed, so it never watches a number that is free
    // or reused.
    acceptable_.reset();
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(path_.constData());
    path_.clear();
}

bool LYHostInstanceChannel::post(const QString &name) {
    return post(name, nullptr);
}

bool LYHostInstanceChannel::post(const QString &name, QString *message) {
    const auto fail = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    const QByteArray line = name.toUtf8() + '\n';
    // The line feed counts towards the limit: a name of 2047 bytes passes, one of 2048 does not. A
    // line feed inside the name would reach the reader as two notices.
    if (line.size() > kMaxNoticeBytes || name.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("内容超过实例通道的 %1 字节上限").arg(kMaxNoticeBytes - 1));
    const std::optional<QByteArray> path = socketPath(message);
    if (!path)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(LYSystemErrorText(errno));
    const sockaddr_un address = *socketAddress(*path);
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    int code = errno;
    if (sent) {
        // Without MSG_NOSIGNAL, a listener that has gone away would raise SIGPIPE, which by
        // default ends the process. A short send counts as a failure.
        sent = ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
        code = errno;
    }
    ::close(fd);
    if (sent)
        return true;
    // EAGAIN: the listener's backlog is full; ENOENT, ECONNREFUSED: nobody listens.
    return fail(code == EAGAIN
                    ? QStringLiteral("正在运行的岚页暂时不接受连接")
                    : QStringLiteral("没有正在运行的岚页在监听（%1）").arg(LYSystemErrorText(code)));
}

void LYHostInstanceChannel::acceptConnections() {
    while (listenFd_ >= 0 && connections_.size() < kMaxConnections) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            switch (errno) {
            case EAGAIN:
                return;
            // These concern only this call or one lost connection, so the next one is tried.
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
                continue;
            // The waiting connection stays in the backlog and would wake the notifier again at
            // once, so accepting has to pause or the main thread would spin.
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                return pauseAccepting();
            default:
                return listenAgainLater();
            }
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(connection->readable.get(), &QSocketNotifier::activated, connection->readable.get(),
                         [this, fd] { readConnection(fd); });
        connection->idle =
            LYTimer::scheduled(kIdleSeconds, false, [this, fd, alive = std::weak_ptr<int>(alive_)] {
                if (!alive.expired())
                    closeConnection(fd);
            });
        connections_[fd] = std::move(connection);
    }
    // Level-triggered: the rest of the backlog waits until a connection closes.
    if (acceptable_)
        acceptable_->setEnabled(false);
}

void LYHostInstanceChannel::pauseAccepting() {
    acceptable_->setEnabled(false);
    LYMainAfter(kRetrySeconds, [this, alive = std::weak_ptr<int>(alive_)] {
        // The listener may have been closed for a retry during the pause, which leaves acceptable_
        // null while alive_ is unchanged.
        if (!alive.expired() && acceptable_)
            acceptable_->setEnabled(true);
    });
}

void LYHostInstanceChannel::listenAgainLater() {
    // Connections already accepted go on being read; only the listening socket is replaced. Each
    // failed attempt schedules the next, until one works or stopListening() is called.
    closeListener();
    LYMainAfter(kRetrySeconds, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired() || !wanted_ || listenFd_ >= 0)
            return;
        QString message;
        if (!openListener(&message))
            listenAgainLater();
    });
}

void LYHostInstanceChannel::readConnection(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    Connection &connection = *found->second;
    QStringList notices;
    bool open = true;
    qsizetype total = 0;
    char buffer[4096];
    // Data beyond the limit stays in the socket and makes the notifier fire again on a later turn.
    while (open && total < kMaxReadPerTurn) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            break;
        if (count <= 0) {
            open = false; // the sender is done, or the connection broke
            break;
        }
        total += count;
        connection.partial.append(buffer, count);
        qsizetype start = 0;
        // If partial holds "ab", a line feed and "cd", the line feed is found at 2, "ab" is taken
        // and start becomes 3. The next search finds none, so "cd" is kept until the rest of its
        // line arrives. Empty lines give no notice.
        for (qsizetype end; (end = connection.partial.indexOf('\n', start)) >= 0; start = end + 1) {
            // The lines before an overlong one are already in notices and are still delivered,
            // although the connection closes.
            if (end - start >= kMaxNoticeBytes) {
                open = false;
                break;
            }
            if (end > start)
                notices << QString::fromUtf8(connection.partial.mid(start, end - start));
        }
        connection.partial.remove(0, start);
        // Notice names are short; a longer line is a confused or hostile peer.
        if (connection.partial.size() >= kMaxNoticeBytes)
            open = false;
    }
    // Each turn that keeps the connection moves the deadline on, so kIdleSeconds limits silence
    // and not the whole life of a connection.
    if (open)
        connection.idle->setFireDate(LYUptime() + kIdleSeconds);
    else
        closeConnection(fd);
    // closeConnection() has destroyed the connection by now if it was done, but notices is a
    // separate list. An unfinished last line is lost with the connection.
    deliver(std::move(notices));
}

void LYHostInstanceChannel::closeConnection(int fd) {
    // Erasing destroys the notifier and stops the timer while the descriptor is still open. A
    // second call for the same number finds no entry and closes nothing.
    if (connections_.erase(fd) == 0)
        return;
    ::close(fd);
    // A place is free again, so a listener switched off at kMaxConnections resumes. This also cuts
    // short a pause for lack of descriptors, as one has just been released.
    if (acceptable_)
        acceptable_->setEnabled(true);
}

// Handlers run after the read has finished with its connection, on a later
// main turn: one that opens a modal loop cannot see the connection go away
// under it.
void LYHostInstanceChannel::deliver(QStringList notices) {
    if (notices.isEmpty())
        return;
    LYMainAsync([this, alive = std::weak_ptr<int>(alive_), notices = std::move(notices)] {
        for (const QString &notice : notices) {
            // Tested before each notice, because a handler may itself stop the listener or clear
            // onNotification; the remaining notices are then dropped.
            if (alive.expired() || !onNotification)
                return;
            onNotification(notice);
        }
    });
}
