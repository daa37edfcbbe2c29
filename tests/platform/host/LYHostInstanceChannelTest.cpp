/*
 * Drives the Unix socket over which one instance of the program sends line-based notices to
 * another. The fixture's channel listens in a private runtime folder and appends what it hears to
 * received; senders are further LYHostInstanceChannel objects, raw sockets or a forked process.
 * Two things move a notice along: the Qt event loop handles the socket, and the dispatch queue
 * calls the handler and runs the timers. Where a test creates an LYManualDispatch, the queue and
 * its clock move only when told to, so waiting for a notice there means driving both.
 */
#include "platform/host/HostTestEnvironment.h"

#include "base/LYManualDispatch.h"
#include "base/LYPaths.h"
#include "platform/host/LYHostInstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// This process's listening socket bound to path, found by its address.
int listenerFor(const QByteArray &path) {
    // Descriptors of sockets are links to names that are no real files; the System filter makes
    // the listing include them.
    for (const QString &entry : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const int fd = entry.toInt();
        sockaddr_un address{};
        socklen_t size = sizeof address;
        int listening = 0;
        socklen_t flagSize = sizeof listening;
        // Accepted connections report the same local path as the listener, so SO_ACCEPTCONN is
        // needed to pick out the one that listens. Descriptors that are no sockets fail
        // getsockname and are passed over.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0 &&
            address.sun_family == AF_UNIX && path == address.sun_path &&
            ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) == 0 && listening)
            return fd;
    }
    return -1;
}

class LYHostInstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LYEnsureDataFolder(nullptr));
        channel.onNotification = [this](const QString &name) {
            received << name;
            // Once false it stays false, so a single call on another thread is still visible after
            // later correct ones.
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    // Worked out anew from the current environment at each call, and valid only while a place for
    // the socket exists, since the optional is dereferenced unchecked.
    QString socketFile() const { return QFile::decodeName(*LYHostInstanceChannel::socketPath(nullptr)); }

    // Declared before the channel so that the private folders and variables exist first and are
    // still there when the channel is destroyed.
    HostTestEnvironment environment;
    LYHostInstanceChannel channel;
    QStringList received;
    bool onMainThread = true;
};

TEST_F(LYHostInstanceChannelTest, DeliversNoticesOnTheMainThroughAnOwnerOnlySocket) {
    QString message;
    ASSERT_TRUE(channel.listen(&message)) << message.toStdString();

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(socketFile()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(socketFile()).path(), environment.runtime());

    LYHostInstanceChannel sender;
    ASSERT_TRUE(sender.post("local.lanye.reopen"));
    ASSERT_TRUE(sender.post("local.lanye.reopen"));
    // Two equal notices must both arrive; they are not merged into one.
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, QStringList({"local.lanye.reopen", "local.lanye.reopen"}));
    EXPECT_TRUE(onMainThread);

    channel.stopListening();
    EXPECT_FALSE(QFile::exists(socketFile()));
    // With the socket file gone, a sender learns at once that nobody listens.
    EXPECT_FALSE(sender.post("local.lanye.reopen"));
}

// A handler may run a modal loop: it is called on a later main turn, once
// the connection's read is over, never inside it. A line longer than a notice
// ends its connection; post() refuses to send one.
TEST_F(LYHostInstanceChannelTest, NoticesArriveAfterTheirReadAndWithinTheLimit) {
    LYManualDispatch dispatch;
    ASSERT_TRUE(channel.listen(nullptr));
    const QByteArray path = QFile::encodeName(socketFile());
    const int peer = connectPeer(path);
    ASSERT_GE(peer, 0);
    // One send carries four lines: two short ones, one of kMaxNoticeBytes characters, which is too
    // long, and "last", which must be lost because the connection ends at the line before it.
    const QByteArray bytes =
        "first\nsecond\n" + QByteArray(LYHostInstanceChannel::kMaxNoticeBytes, 'x') + "\nlast\n";
    ASSERT_EQ(::send(peer, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    // The closed connection proves that the listener has finished reading, so the empty list below
    // means the two handler calls are queued, not that the bytes are still on their way.
    ASSERT_TRUE(processEventsUntil([&] { return closedByListener(peer); }));
    ::close(peer);
    EXPECT_TRUE(received.isEmpty());
    dispatch.runUntilIdle();
    EXPECT_EQ(received, QStringList({"first", "second"}));

    QString message;
    EXPECT_FALSE(
        LYHostInstanceChannel().post(QString(LYHostInstanceChannel::kMaxNoticeBytes, 'x'), &message));
    EXPECT_TRUE(message.contains("2047")) << message.toStdString();
    // One byte less than the refused text is the longest notice accepted. It becomes the third
    // entry after "first" and "second".
    ASSERT_TRUE(LYHostInstanceChannel().post(QString(LYHostInstanceChannel::kMaxNoticeBytes - 1, 'y')));
    ASSERT_TRUE(processEventsUntil([&] {
        // The handler call is queued only once the event loop has read the socket, so the queue
        // has to be run again on each check.
        dispatch.runUntilIdle();
        return received.size() == 3;
    }));
}

// Silent peers hold at most kMaxConnections descriptors, each for
// kIdleSeconds; the rest wait in the backlog, and a sender gets through once
// a place is free.
TEST_F(LYHostInstanceChannelTest, SilentConnectionsAreBoundedAndClosedWhenIdle) {
    LYManualDispatch dispatch;
    ASSERT_TRUE(channel.listen(nullptr));
    const QByteArray path = QFile::encodeName(socketFile());
    const int served = int(LYHostInstanceChannel::kMaxConnections);
    std::vector<int> peers;
    // Four peers more than can be served. Their connects still succeed because the kernel
    // completes them in the backlog, and the event turn lets the listener accept as many as it
    // will take.
    for (int i = 0; i < served + 4; ++i) {
        peers.push_back(connectPeer(path));
        ASSERT_GE(peers.back(), 0) << "peer " << i;
        QCoreApplication::processEvents();
    }
    const auto closed = [&] { return int(std::count_if(peers.begin(), peers.end(), closedByListener)); };
    EXPECT_EQ(closed(), 0);

    // Only accepted connections have an idle time running. The four in the backlog are therefore
    // still open after this step, and exactly the served ones are closed.
    dispatch.advance(LYHostInstanceChannel::kIdleSeconds);
    ASSERT_TRUE(processEventsUntil([&] { return closed() == served; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed(), served) << "the waiting ones are served now";
    // The clock stands still until this notice arrives, so a sender need not wait for the four
    // silent peers to run out of time.
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    ASSERT_TRUE(processEventsUntil([&] {
        dispatch.runUntilIdle();
        return !received.isEmpty();
    }));

    // The four were accepted after the first advance, so their own idle period ends only with this
    // second one.
    dispatch.advance(LYHostInstanceChannel::kIdleSeconds);
    EXPECT_TRUE(processEventsUntil([&] { return closed() == served + 4; }));
    for (const int peer : peers)
        ::close(peer);
}

// A listener that fails (here: its socket turns into something else) is put
// away and set up again, so later launches still reach this instance.
TEST_F(LYHostInstanceChannelTest, AFailedListenerListensAgain) {
    LYManualDispatch dispatch;
    ASSERT_TRUE(channel.listen(nullptr));
    const int listener = listenerFor(QFile::encodeName(socketFile()));
    ASSERT_GE(listener, 0);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 closes the listening socket and puts /dev/null under the same number, so the channel
    // goes on using a descriptor that can no longer accept.
    ASSERT_EQ(::dup2(devNull, listener), listener);
    ::close(devNull);
    // The channel notices, puts the failed listener away, and tries again later.
    ASSERT_TRUE(processEventsUntil([&] { return !QFile::exists(socketFile()); }));
    EXPECT_FALSE(LYHostInstanceChannel().post("lost"));

    // The retry hangs on the dispatch clock. The post follows without an event turn between, so
    // the channel must be listening again by the time advance returns.
    dispatch.advance(LYHostInstanceChannel::kRetrySeconds);
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    ASSERT_TRUE(processEventsUntil([&] {
        dispatch.runUntilIdle();
        return received.contains("local.lanye.reopen");
    }));
}

// Where the socket goes: the runtime folder when it is private and the path
// fits a socket address, else the data folder; nowhere when neither qualifies.
TEST_F(LYHostInstanceChannelTest, SocketPlace) {
    // A hundred characters below the root are enough: even with the temporary folder at "/", the
    // path is 18 + 1 + 100 = 119 bytes, while sun_path holds 108 on Linux. The folder gets mode
    // 0700, so its length alone rules it out.
    const QString longFolder = environment.root() + "/" + QString(100, 'r');
    const QString openFolder = environment.root() + "/open";
    for (const QString &folder : {longFolder, openFolder})
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(longFolder).constData(), 0700);
    ::chmod(QFile::encodeName(openFolder).constData(), 0755);

    struct Case {
        const char *name;
        QString runtime;
        bool dataFolderPrivate;
        QString expectedFolder; // null: no place
    };
    const QString data = LYDataFolder();
    // A null runtime unsets the variable. "run" is refused for being relative, and the 0755 folder
    // for its mode alone.
    const Case cases[] = {
        {"private runtime folder", environment.runtime(), true, environment.runtime()},
        {"no runtime folder", QString(), true, data},
        {"relative runtime folder", "run", true, data},
        {"runtime folder others may enter", openFolder, true, data},
        {"runtime path too long for a socket", longFolder, true, data},
        {"neither folder usable", QString(), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Variable and data folder mode are both set for each row, so nothing carries over from
        // the row before. Mode 0750, which lets the group in, already disqualifies the data
        // folder.
        environment.set("XDG_RUNTIME_DIR", c.runtime);
        ::chmod(QFile::encodeName(data).constData(), c.dataFolderPrivate ? 0700 : 0750);
        QString message;
        const std::optional<QByteArray> path = LYHostInstanceChannel::socketPath(&message);
        if (c.expectedFolder.isNull()) {
            EXPECT_FALSE(path);
            EXPECT_FALSE(message.isEmpty());
            EXPECT_FALSE(channel.listen(&message));
            continue;
        }
        ASSERT_TRUE(path) << message.toStdString();
        EXPECT_EQ(QFileInfo(QFile::decodeName(*path)).path(), c.expectedFolder);
        // Strictly less, which leaves a byte for the terminating null.
        EXPECT_LT(path->size(), qsizetype(sizeof(sockaddr_un::sun_path)));
    }
}

TEST_F(LYHostInstanceChannelTest, ReplacesALeftoverSocketButNeverAnotherFile) {
    const QByteArray path = QFile::encodeName(socketFile());
    {
        // A socket file whose listener died with its process.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // bind creates the file and closing the descriptor does not remove it, which leaves a
        // socket file that refuses connections.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    QString message;
    ASSERT_TRUE(channel.listen(&message)) << message.toStdString();
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    EXPECT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    // Removes the channel's own socket, so that the path is free for the ordinary file created
    // next.
    channel.stopListening();

    QFile file(socketFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // An ordinary file in the way makes listen fail with a message naming it, and the content read
    // back below shows that it was neither removed nor truncated.
    EXPECT_FALSE(channel.listen(&message));
    EXPECT_TRUE(message.contains(socketFile()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

// Even when the socket's permissions have been opened up, a process of
// another user is dropped before its notice is read.
TEST_F(LYHostInstanceChannelTest, DropsPeersOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    QString message;
    ASSERT_TRUE(channel.listen(&message)) << message.toStdString();
    const QByteArray path = QFile::encodeName(socketFile());
    // Search permission on both folders and write permission on the socket let any user connect,
    // so only the channel's own check of the peer can keep the notice out.
    for (const QString &folder : {environment.root(), environment.runtime()})
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    ::chmod(path.constData(), 0666);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is given up before the user, because a process that is no longer root may not
    // change its group. Exit codes tell the failures apart: 10 for the change of user, 11 for
    // connect, 12 for an incomplete send.
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        const char line[] = "from another user\n";
        ::_exit(::send(fd, line, sizeof line - 1, MSG_NOSIGNAL) == ssize_t(sizeof line - 1) ? 0 : 12);
    }
    int status = 0;
    // The child can finish before it is served: its connect completes in the backlog and the 18
    // bytes wait in the socket's buffer.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not reach the socket";

    // Needed before posting: a runtime folder that others may enter is not used for the socket, so
    // the sender would look for it in the data folder instead.
    for (const QString &folder : {environment.root(), environment.runtime()})
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Connections are accepted in order, so the foreign notice would come first.
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList({"local.lanye.reopen"}));
}

} // namespace
