#include "platform/host/HostTestEnvironment.h"

#include "base/LYPaths.h"
#include "platform/host/LYAcquireInstance.h"
#include "platform/host/LYHostInstanceChannel.h"
#include "support/LYTestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// These tests start the built program as real processes against a private
// home and runtime folder.
namespace {

const QByteArray kBusy = "请先退出岚页再导入。\n";
const QByteArray kRefusal = "此构建不支持该命令行参数。\n";

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The permission bits of path itself (a link is not followed); 0 when it is missing.
mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

class HostInstanceTest : public ::testing::Test {
  protected:
    Outcome run(const QStringList &arguments) const {
        return run(arguments, environment.processEnvironment());
    }
    static Outcome run(const QStringList &arguments, const QProcessEnvironment &processEnvironment) {
        QProcess process;
        process.setProcessEnvironment(processEnvironment);
        process.start(LYProgramPath(), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000))
            << "did not finish: " << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Starts the application and waits until it says it runs.
    void startInstance(QProcess &instance) {
        instanceOutput.clear();
        instance.setProcessEnvironment(environment.processEnvironment());
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.start(LYProgramPath(), {});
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

// Nobody would see a program started without a display, yet it would hold the
// lock, and a later start on a screen would hand over to it and show nothing:
// such a start says so, names the offscreen platform for a run without a
// screen on purpose, and fails before it takes the lock.
TEST_F(HostInstanceTest, StartWithoutADisplaySaysSoAndTakesNoLock) {
    const struct {
        const char *name;
        QString value; // null: unset
    } cases[] = {{"unset", QString()}, {"empty", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment headless = environment.processEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            c.value.isNull() ? headless.remove(name) : headless.insert(name, c.value);
        QProcess start;
        start.setProcessEnvironment(headless);
        start.start(LYProgramPath(), {});
        if (!start.waitForFinished(60'000)) {
            start.kill();
            start.waitForFinished();
            ADD_FAILURE() << "still running, unseen";
        }
        const QString err = QString::fromUtf8(start.readAllStandardError());
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_NE(start.exitCode(), 0);
        EXPECT_TRUE(err.contains("DISPLAY") && err.contains("QT_QPA_PLATFORM=offscreen"))
            << err.toStdString();
        EXPECT_FALSE(QFile::exists(lockFile()));
    }
}

// A display named but not there (a stale DISPLAY from a remote shell, a
// display that went away) is met before the lock, as no display is: the start
// names the display and why it cannot be opened, rather than ending in Qt's
// abort with the lock taken.
TEST_F(HostInstanceTest, StartOnADisplayThatCannotBeOpenedNamesItAndTakesNoLock) {
    const QString display = displayWithoutAServer();
    const struct {
        const char *name;
        const char *variable;
        QString value;
        QString named;
    } cases[] = {
        {"X display without a server", "DISPLAY", display, "“" + display + "”"},
        {"xcb named without DISPLAY", "QT_QPA_PLATFORM", "xcb", "DISPLAY 未设置"},
        {"Wayland display without a socket", "WAYLAND_DISPLAY", "wayland-gone",
         "“" + environment.runtime() + "/wayland-gone”：文件或文件夹不存在"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lockFile());
        QProcessEnvironment start = environment.processEnvironment();
        start.remove("QT_QPA_PLATFORM");
        start.insert(c.variable, c.value);
        const Outcome outcome = run({}, start);
        const QString err = QString::fromUtf8(outcome.err);
        EXPECT_EQ(outcome.status, 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named) && err.contains("QT_QPA_PLATFORM=offscreen")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(lockFile()));
    }
}

// A link needs no screen: it still goes to the running copy first.
TEST_F(HostInstanceTest, LinkFromAStartOnAMissingDisplayReachesTheRunningCopy) {
    QProcess instance;
    startInstance(instance);
    QProcessEnvironment stale = environment.processEnvironment();
    stale.remove("QT_QPA_PLATFORM");
    stale.insert("DISPLAY", displayWithoutAServer());
    const Outcome url = run({"lanye://show"}, stale);
    EXPECT_EQ(url.status, 0);
    EXPECT_EQ(url.out + url.err, "");
    instance.kill();
    instance.waitForFinished();
}

// Whatever modes the program's folders and files were left with, a start that
// takes the lock makes them the user's alone and clears the temporary files
// an interrupted write left behind. Links are not followed.
TEST_F(HostInstanceTest, StartMakesTheProgramsFilesPrivate) {
    const QString outside = environment.root() + "/outside.json";
    const QString stale = LYDataFile(".layouts.json.tmp-Ab12Cd");
    LYWriteTestFile(LYDataFile("layouts.json"), "{}");
    LYWriteTestFile(LYDataFile(".instance.lock"), "");
    LYWriteTestFile(stale, "{\"schema");
    LYWriteTestFile(LYDefaultsFile(), "[General]\n");
    LYWriteTestFile(outside, "{}");
    ASSERT_TRUE(QFile::link(outside, LYDataFile("linked.json")));
    const std::pair<QString, mode_t> loose[] = {
        {LYDataFolder(), 0777},   {LYDataFile("layouts.json"), 0644}, {LYDataFile(".instance.lock"), 0666},
        {LYConfigFolder(), 0755}, {LYDefaultsFile(), 0644},           {outside, 0644},
    };
    for (const auto &[path, looseMode] : loose)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), looseMode), 0);

    EXPECT_EQ(run({"--import-manico"}).status, 1) << "no Manico here; the start is what counts";
    EXPECT_EQ(modeOf(LYDataFolder()), 0700u);
    EXPECT_EQ(modeOf(LYDataFile("layouts.json")), 0600u);
    EXPECT_EQ(modeOf(LYDataFile(".instance.lock")), 0600u);
    EXPECT_EQ(modeOf(LYConfigFolder()), 0700u);
    EXPECT_EQ(modeOf(LYDefaultsFile()), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u) << "a link inside the folder is not followed";
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(LYReadTestFile(LYDataFile("layouts.json")), "{}");
}

// The start only takes permissions away, and only from the program's own
// files: a folder or file the user made read-only stays so, and the user's
// own files in the folder (and their temporary files) are left alone.
TEST_F(HostInstanceTest, StartOnlyTightensAndTouchesOnlyTheProgramsOwnFiles) {
    LYWriteTestFile(LYDataFile(".instance.lock"), "");
    LYWriteTestFile(LYDataFile("layouts.json"), "{}");
    LYWriteTestFile(LYDataFile("switcher.json"), "{}");
    LYWriteTestFile(LYDataFile("notes.txt"), "mine");
    LYWriteTestFile(LYDataFile(".notes.txt.tmp-Ab12Cd"), "mine too");
    const std::pair<QString, mode_t> modes[] = {
        {LYDataFile(".instance.lock"), 0600},        {LYDataFile("layouts.json"), 0640},
        {LYDataFile("switcher.json"), 0400},         {LYDataFile("notes.txt"), 0644},
        {LYDataFile(".notes.txt.tmp-Ab12Cd"), 0644}, {LYDataFolder(), 0500},
    };
    for (const auto &[path, set] : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), set), 0);

    EXPECT_EQ(run({"--import-manico"}).status, 1) << "no Manico here; the start is what counts";
    EXPECT_EQ(modeOf(LYDataFolder()), 0500u);
    EXPECT_EQ(modeOf(LYDataFile("layouts.json")), 0600u);
    EXPECT_EQ(modeOf(LYDataFile("switcher.json")), 0400u);
    EXPECT_EQ(modeOf(LYDataFile("notes.txt")), 0644u);
    EXPECT_EQ(modeOf(LYDataFile(".notes.txt.tmp-Ab12Cd")), 0644u);
    ::chmod(QFile::encodeName(LYDataFolder()).constData(), 0700);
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
    // In the interface's language, naming the file and the cause.
    const QByteArray isAFolder = QStringLiteral("无法打开实例锁文件“%1/data/岚页/.instance.lock”：是文件夹")
                                     .arg(environment.root())
                                     .toUtf8();
    const Case cases[] = {
        {"lock file cannot be opened", true, {}, 1, isAFolder},
        {"data folder cannot be created", false, {}, 1, "：路径中有一项不是文件夹"},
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
        EXPECT_FALSE(outcome.err.contains(kBusy)) << "no other instance runs";
        EXPECT_EQ(outcome.out, "");
    }
}

// A data folder on a read-only file system, here a read-only bind mount of it
// in a mount namespace of the program's own (mode bits would not stop root):
// the start and the import each say why in one line, and the import does not
// claim that another instance runs.
TEST_F(HostInstanceTest, ADataFolderOnAReadOnlyFileSystemIsNamedAsTheCause) {
    ASSERT_TRUE(LYEnsureDataFolder(nullptr));
    const QByteArray readOnly =
        QStringLiteral("无法打开实例锁文件“%1”：文件系统是只读的\n").arg(lockFile()).toUtf8();
    for (const QStringList &arguments : {QStringList{}, QStringList{"--import-manico"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const QStringList mounted = {
            "--map-root-user", "--mount",      "sh", "-c", R"(mount --bind -o ro "$0" "$0" && exec "$@")",
            LYDataFolder(),    LYProgramPath()};
        QProcess process;
        process.setProcessEnvironment(environment.processEnvironment());
        process.start("unshare", mounted + arguments);
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), arguments.isEmpty() ? 1 : 2);
        EXPECT_EQ(process.readAllStandardError(), readOnly);
        EXPECT_EQ(process.readAllStandardOutput(), "");
    }
    EXPECT_FALSE(QFile::exists(lockFile()));
}

// Every way out takes the termination sequence: the layouts store is saved
// and the lock given back, also when the desktop session ends (SIGTERM) or
// Ctrl-C is pressed in the terminal (SIGINT).
TEST_F(HostInstanceTest, TerminationSignalsEndThroughTheTerminationSequence) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        QFile::remove(LYDataFile("layouts.json"));
        QProcess instance;
        startInstance(instance);
        ASSERT_EQ(::kill(pid_t(instance.processId()), signal), 0);
        ASSERT_TRUE(instance.waitForFinished(60'000));
        instanceOutput += instance.readAll();
        EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit) << instanceOutput.toStdString();
        EXPECT_EQ(instance.exitCode(), 0) << instanceOutput.toStdString();
        EXPECT_TRUE(QFile::exists(LYDataFile("layouts.json"))) << "the store is saved on the way out";
    }
}

// Started with the terminal's hang-up ignored ("nohup lanye"), it outlives
// its terminal; SIGTERM still ends it. Signals pending together are handled
// lowest first, so a hang-up that were taken would be told before SIGTERM.
TEST_F(HostInstanceTest, AHangUpIgnoredAtStartStaysIgnored) {
    QProcess instance;
    instance.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    startInstance(instance);
    ASSERT_EQ(::kill(pid_t(instance.processId()), SIGHUP), 0);
    ASSERT_EQ(::kill(pid_t(instance.processId()), SIGTERM), 0);
    ASSERT_TRUE(instance.waitForFinished(60'000));
    instanceOutput += instance.readAll();
    EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit) << instanceOutput.toStdString();
    EXPECT_EQ(instance.exitCode(), 0);
    EXPECT_TRUE(instanceOutput.contains("收到终止信号 15\n")) << instanceOutput.toStdString();
    EXPECT_FALSE(instanceOutput.contains("收到终止信号 1\n")) << instanceOutput.toStdString();
}

// A session ending or a service manager stopping the program while an alert
// waits for its answer, at launch or later: the alert is answered as quitting
// answers it (its cancelling button) and the program leaves through its
// termination sequence.
TEST_F(HostInstanceTest, TerminationSignalsEndTheProgramWhileAnAlertIsOpen) {
    const struct {
        const char *name;
        QByteArray layouts;  // written before the start; empty: none
        QStringList request; // a second launch's arguments once it runs; empty: none
        QByteArray alert;
        bool damaged;
    } rows[] = {
        {"an older file's upgrade notice",
         R"({"schemaVersion": 1, "profiles": [], "settings": {}})",
         {},
         "提示：数据读取提示",
         false},
        {"a damaged file's notice", R"({"schemaVersion": 3})", {}, "提示：数据读取提示", true},
        {"a link's confirmation", {}, {"lanye://storeall"}, "提示：执行外部布局请求？", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(LYDataFile("layouts.json"));
        if (!row.layouts.isEmpty())
            LYWriteTestFile(LYDataFile("layouts.json"), row.layouts);
        QProcess instance;
        instanceOutput.clear();
        instance.setProcessEnvironment(environment.processEnvironment());
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.start(LYProgramPath(), {});
        if (!row.request.isEmpty()) {
            ASSERT_TRUE(waitForLines(instance, "岚页已启动", 1)) << instanceOutput.toStdString();
            EXPECT_EQ(run(row.request).status, 0);
        }
        ASSERT_TRUE(waitForLines(instance, row.alert, 1)) << instanceOutput.toStdString();

        ASSERT_EQ(::kill(pid_t(instance.processId()), SIGTERM), 0);
        const bool ended = instance.waitForFinished(60'000);
        instanceOutput += instance.readAll();
        if (!ended)
            instance.kill();
        ASSERT_TRUE(ended) << instanceOutput.toStdString();
        EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit) << instanceOutput.toStdString();
        EXPECT_EQ(instance.exitCode(), 0);
        EXPECT_EQ(instanceOutput.count("岚页已退出"), 1) << instanceOutput.toStdString();
        const QByteArray after = LYReadTestFile(LYDataFile("layouts.json"));
        if (row.damaged)
            EXPECT_EQ(after, row.layouts) << "a file the store refused stays as it was";
        else
            EXPECT_EQ(QJsonDocument::fromJson(after).object().value("profiles"), QJsonArray())
                << "saved on the way out; a confirmation answered no stores nothing";
    }
}

// A URL that reaches nobody is an error the caller can see, never a quiet 0.
TEST_F(HostInstanceTest, UndeliverableUrlIsReportedWithAFailingStatus) {
    ASSERT_TRUE(LYEnsureDataFolder(nullptr));
    const int fd = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    enum Peer { Nobody, LeftSocket, Listening };
    struct Case {
        const char *name;
        Peer peer;
        QString url;
        QByteArray reason;
    };
    const Case cases[] = {
        {"an instance that does not listen yet", Nobody, "lanye://show",
         "没有正在运行的岚页在监听（文件或文件夹不存在）。"},
        {"a socket left by an instance that died", LeftSocket, "lanye://show",
         "没有正在运行的岚页在监听（连接被拒绝）。"},
        {"too long for a notice", Listening, "lanye://activate?name=" + QString(3000, 'x'), "2047"},
    };
    const QByteArray socketPath = LYHostInstanceChannel::socketPath(nullptr).value_or("");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LYHostInstanceChannel channel;
        QStringList received;
        channel.onNotification = [&](const QString &name) { received << name; };
        if (c.peer == Listening) {
            ASSERT_TRUE(channel.listen(nullptr));
        }
        // Bound but not listening, as the socket of an instance that was killed is left.
        const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c.peer == LeftSocket) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
            ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        }
        const Outcome outcome = run({c.url});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.startsWith("无法把链接交给正在运行的岚页：")) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(c.reason)) << outcome.err.toStdString();
        EXPECT_FALSE(received.contains(c.url));
        ::close(left);
        if (c.peer == LeftSocket)
            ::unlink(socketPath.constData());
    }
    ::close(fd);
}

// Idle connections by the thousand hold a handful of the instance's
// descriptors for a short time only: its listener survives, even with few
// descriptors to spare, and the next launch still reaches it.
TEST_F(HostInstanceTest, IdleConnectionsNeitherExhaustTheInstanceNorSilenceIt) {
    QProcess instance;
    instance.setChildProcessModifier([] {
        const rlimit few{128, 128};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    startInstance(instance);
    const QByteArray path = *LYHostInstanceChannel::socketPath(nullptr);
    std::vector<int> peers;
    for (int i = 0; i < 1100; ++i) {
        if (const int peer = connectPeer(path); peer >= 0)
            peers.push_back(peer);
    }
    ASSERT_FALSE(peers.empty());

    // Each is closed once it has been silent for a moment.
    std::vector<pollfd> waiting;
    for (const int peer : peers)
        waiting.push_back({peer, POLLIN, 0});
    for (int rounds = 0; rounds < 60 && !waiting.empty(); ++rounds) {
        ::poll(waiting.data(), waiting.size(), 1000);
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [](const pollfd &entry) { return closedByListener(entry.fd); }),
                      waiting.end());
    }
    EXPECT_TRUE(waiting.empty()) << waiting.size() << " of " << peers.size() << " still open";
    for (const int peer : peers)
        ::close(peer);

    EXPECT_TRUE(QFile::exists(QFile::decodeName(path)));
    EXPECT_EQ(run({}).status, 0);
    EXPECT_TRUE(waitForLines(instance, "local.lanye.reopen", 1)) << instanceOutput.toStdString();
    instance.kill();
    instance.waitForFinished();
}

} // namespace
