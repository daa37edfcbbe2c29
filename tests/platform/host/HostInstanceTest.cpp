#include "platform/host/HostTestEnvironment.h"

#include "base/LYPaths.h"
#include "platform/host/LYAcquireInstance.h"
#include "platform/host/LYHostInstanceChannel.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// These tests start the built program as real processes against a private
// home and runtime folder.
namespace {

const QByteArray kBusy = "请先退出岚页再导入。\n";
const QByteArray kRefusal = "此构建不支持该命令行参数。\n";

QString programPath() {
    const QString path = qEnvironmentVariable("LANYE_BINARY");
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + "/lanye" : path;
}

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class HostInstanceTest : public ::testing::Test {
  protected:
    Outcome run(const QStringList &arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment.processEnvironment());
        process.start(programPath(), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000))
            << "did not finish: " << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Starts the application and waits until it says it runs.
    void startInstance(QProcess &instance) {
        instance.setProcessEnvironment(environment.processEnvironment());
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.start(programPath(), {});
        ASSERT_TRUE(waitForLines(instance, "岚页已启动", 1)) << instanceOutput.toStdString();
    }

    // Reads the instance's output until `text` has appeared `count` times.
    bool waitForLines(QProcess &instance, const QByteArray &text, int count) {
        while (instanceOutput.count(text) < count) {
            if (!instance.waitForReadyRead(30'000))
                return false;
            instanceOutput += instance.readAll();
        }
        return true;
    }

    QString lockFile() const { return LYDataFile(".instance.lock"); }

    HostTestEnvironment environment;
    QByteArray instanceOutput;
};

TEST_F(HostInstanceTest, SecondLaunchAndImportBringTheRunningInstanceForward) {
    QProcess instance;
    startInstance(instance);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(lockFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const Outcome second = run({});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_TRUE(waitForLines(instance, "local.lanye.reopen", 1)) << instanceOutput.toStdString();

    const Outcome import = run({"--import-manico"});
    EXPECT_EQ(import.status, 2);
    EXPECT_EQ(import.err, kBusy);
    EXPECT_EQ(import.out, "");
    EXPECT_TRUE(waitForLines(instance, "local.lanye.reopen", 2)) << instanceOutput.toStdString();

    instance.kill();
    instance.waitForFinished();
}

// A "lanye:" URL goes to the running instance as the URL itself, not as the
// plain second launch's notice, and the launch that carried it ends at once.
TEST_F(HostInstanceTest, UrlOfASecondLaunchIsHandedToTheRunningInstance) {
    QProcess instance;
    startInstance(instance);

    const Outcome url = run({"lanye://show"});
    EXPECT_EQ(url.status, 0);
    EXPECT_EQ(url.out + url.err, "");
    const Outcome plain = run({});
    EXPECT_EQ(plain.status, 0);
    ASSERT_TRUE(waitForLines(instance, "local.lanye.reopen", 1)) << instanceOutput.toStdString();

    instance.kill();
    instance.waitForFinished();
    instanceOutput += instance.readAll();
    EXPECT_EQ(instanceOutput.count("local.lanye.reopen"), 1) << instanceOutput.toStdString();
    EXPECT_EQ(instanceOutput.count("岚页已启动"), 1);
}

TEST_F(HostInstanceTest, CommandLineModesWithoutARunningInstance) {
    struct Case {
        QStringList arguments;
        int status;
        QByteArray out;
        QByteArray err;
        bool takesLock;
    };
    const Case cases[] = {
        {{"--version"}, 64, "", kRefusal, false},
        {{"--window-hotkey-guardian"}, 64, "", kRefusal, false},
        {{"--window-hotkey-guardian", "lease"}, 64, "", kRefusal, false},
        {{"--window-hotkey-guardian", "lease", "12", "more"}, 64, "", kRefusal, false},
        // The guardian runs before the lock and refuses a lease outside the data folder.
        {{"--window-hotkey-guardian", "lease", "12"}, 2, "", "", false},
        {{"--import-manico", "--more"},
         1,
         "{\n    \"imported\": false,\n    \"error\": \"没有找到 Manico 当前启用的配置。\"\n}",
         "",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(lockFile());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(QFile::exists(lockFile()), c.takesLock);
    }
}

// The guardian is started from this executable: it must not inherit the lock,
// or an instance that dies while its guardian runs would leave the lock held.
TEST_F(HostInstanceTest, HeldLockIsPrivateToThisProcessAndGivenBackOnRelease) {
    const auto takenElsewhere = [this] {
        const int fd = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CLOEXEC);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return taken;
    };
    ASSERT_TRUE(LYAcquireInstance());
    ASSERT_GE(LYInstanceFD, 0);
    EXPECT_TRUE(::fcntl(LYInstanceFD, F_GETFD) & FD_CLOEXEC);
    struct stat info {};
    ASSERT_EQ(::fstat(LYInstanceFD, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(takenElsewhere());

    LYReleaseInstance();
    EXPECT_EQ(LYInstanceFD, -1);
    EXPECT_TRUE(takenElsewhere());
    EXPECT_TRUE(QFile::exists(lockFile())) << "the lock file is never deleted";
}

TEST_F(HostInstanceTest, LockHeldByAnotherProcessCountsAsARunningInstance) {
    ASSERT_TRUE(LYEnsureDataFolder(nullptr));
    const int fd = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    LYHostInstanceChannel channel;
    QStringList received;
    channel.onNotification = [&](const QString &name) { received << name; };
    ASSERT_TRUE(channel.listen(nullptr));

    const Outcome launch = run({});
    EXPECT_EQ(launch.status, 0);
    EXPECT_EQ(launch.out + launch.err, "");
    EXPECT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList({"local.lanye.reopen"}));
    ::close(fd);
}

// Only a lock held elsewhere means another instance; any other failure says
// why and fails, instead of ending quietly as if an instance were running.
TEST_F(HostInstanceTest, UnusableLockIsReportedAsAnError) {
    const QString dataHomeFile = environment.root() + "/data-is-a-file";
    struct Case {
        const char *name;
        bool lockFileIsAFolder; // else the data home is a plain file
        QStringList arguments;
        int status;
        QByteArray errorText;
    };
    const QByteArray isAFolder = std::strerror(EISDIR);
    const Case cases[] = {
        {"lock file cannot be opened", true, {}, 1, isAFolder},
        {"data folder cannot be created", false, {}, 1, std::strerror(ENOTDIR)},
        {"import with the lock file unusable", true, {"--import-manico"}, 2, isAFolder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lockFileIsAFolder) {
            environment.set("XDG_DATA_HOME", environment.root() + "/data");
            ASSERT_TRUE(QDir().mkpath(lockFile()));
        } else {
            QFile(dataHomeFile).open(QIODevice::WriteOnly);
            environment.set("XDG_DATA_HOME", dataHomeFile);
        }
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.err.contains(c.errorText)) << outcome.err.toStdString();
        EXPECT_EQ(outcome.err.endsWith(kBusy), c.status == 2);
        EXPECT_EQ(outcome.out, "");
    }
}

} // namespace
