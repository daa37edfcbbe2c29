#include "platform/host/HostTestEnvironment.h"

#include "base/LYPaths.h"
#include "platform/host/LYHostInstanceChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LYHostInstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LYEnsureDataFolder(nullptr));
        channel.onNotification = [this](const QString &name) {
            received << name;
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    QString socketFile() const { return QFile::decodeName(*LYHostInstanceChannel::socketPath(nullptr)); }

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
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(socketFile()).path(), environment.runtime());

    LYHostInstanceChannel sender;
    ASSERT_TRUE(sender.post("local.lanye.reopen"));
    ASSERT_TRUE(sender.post("local.lanye.reopen"));
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, QStringList({"local.lanye.reopen", "local.lanye.reopen"}));
    EXPECT_TRUE(onMainThread);

    channel.stopListening();
    EXPECT_FALSE(QFile::exists(socketFile()));
    EXPECT_FALSE(sender.post("local.lanye.reopen"));
}

// Where the socket goes: the runtime folder when it is private and the path
// fits a socket address, else the data folder; nowhere when neither qualifies.
TEST_F(LYHostInstanceChannelTest, SocketPlace) {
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
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    QString message;
    ASSERT_TRUE(channel.listen(&message)) << message.toStdString();
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    EXPECT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    channel.stopListening();

    QFile file(socketFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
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
    for (const QString &folder : {environment.root(), environment.runtime()})
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    ::chmod(path.constData(), 0666);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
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
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not reach the socket";

    for (const QString &folder : {environment.root(), environment.runtime()})
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Connections are accepted in order, so the foreign notice would come first.
    ASSERT_TRUE(LYHostInstanceChannel().post("local.lanye.reopen"));
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList({"local.lanye.reopen"}));
}

} // namespace
