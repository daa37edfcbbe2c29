#include "windowswitcher/HotkeyLeaseFixture.h"

#include "base/LYManualDispatch.h"
#include "platform/InputEvent.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimSession.h"
#include "support/LYProcessWait.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYHotkeyGuardian.h"
#include "windowswitcher/LYWindowHotkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The guardian as the real program's process ($LANYE_BINARY), started the way
// the take-over starts it. The test process is its owner, or a helper process
// of this binary is, when the owner has to die.
namespace {

// Whether the lease's ready file confirms the guardian of this lease.
bool confirmed(const QString &leasePath, const QVariantMap &lease) {
    const std::optional<QVariantMap> ready = WHRead(WHReadyPath(leasePath));
    return ready && WHToken(*ready) == WHToken(lease);
}

// Arms a lease for this process and starts its guardian, as the take-over
// does: the guardian once its ready file confirms it, else nullptr.
std::unique_ptr<LYChildProcess> armWithGuardian(QString *path, QVariantMap *lease) {
    if (!WHCreateLease(path, lease))
        return nullptr;
    std::unique_ptr<LYChildProcess> guardian = WHLaunchGuardian(*path);
    if (!guardian || !LYWaitForFolder(LYDataFolder(), [&] { return confirmed(*path, *lease); }) ||
        !guardian->isRunning())
        return nullptr;
    return guardian;
}

// The Command-Tab triggers as the window switcher passes them.
QJsonObject commandTabSettings(bool enabled = true) {
    const QJsonObject commandTab{{"key", 48}, {"modifiers", double(LYEventFlagCommand)}};
    return {{"enabled", enabled}, {"all", commandTab}};
}

// The owner helper: the take-over arms Command-Tab with a real guardian (its
// checks run in virtual time, each once the real guardian's ready file is
// there), prints the lease's path once the system's hot keys are off and its
// own registered, and stays until it is killed or its input closes.
int runHotkeyOwner() {
    LYManualDispatch dispatch;
    LYHostProcesses processes(LYProgramPath().toStdString());
    SimSymbolicHotKeys hotKeys;
    SimHotKeys carbon;
    SimEventTap events;
    SimSession session;
    LYPlatformServices services;
    services.processes = &processes;
    services.symbolicHotKeys = &hotKeys;
    services.hotKeys = &carbon;
    services.eventTap = &events;
    services.session = &session;
    LYInstallPlatform(services);

    LYWindowHotkeys takeOver;
    takeOver.configure(commandTabSettings(), true);
    const QStringList leases = QDir(LYDataFolder()).entryList({WHLeasePrefix + "*.plist"}, QDir::Files);
    if (leases.size() != 1)
        return 10;
    const QString path = LYDataFile(leases[0]);
    if (!LYWaitForFolder(LYDataFolder(), [&] { return QFileInfo::exists(WHReadyPath(path)); }))
        return 11;
    dispatch.advance(LYWindowHotkeys::CheckInterval);
    if (carbon.registrations().size() != 2)
        return 12;
    std::printf("%s\n", QFile::encodeName(path).constData());
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

const LYTestHelper hotkeyOwner("hotkey-owner", runHotkeyOwner);

class HotkeyGuardianProcessTest : public HotkeyLeaseFixture {
  protected:
    // Starts the guardian as this process's direct child.
    std::unique_ptr<LYChildProcess> startGuardian(const QString &path, qint32 owner) {
        return hostProcesses.spawn(LYProgramPath().toStdString(), WHGuardianArguments(path, owner));
    }

    struct ArmedOwner {
        QString lease;
        qint32 guardian = 0;
    };

    // Starts the owner helper and waits until it holds a confirmed lease.
    ArmedOwner startOwner(QProcess &owner) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(LYTestHelperVariable, "hotkey-owner");
        environment.insert("LANYE_BINARY", LYProgramPath());
        owner.setProcessEnvironment(environment);
        owner.start(QCoreApplication::applicationFilePath(), {});
        QByteArray line;
        while (!line.endsWith('\n') && owner.waitForReadyRead(int(LYProcessWaitBound * 1000)))
            line += owner.readAllStandardOutput();
        EXPECT_TRUE(line.endsWith('\n'))
            << "owner ended with " << owner.exitCode() << ": " << owner.readAllStandardError().toStdString();
        const QString path = QFile::decodeName(line.trimmed());
        const QVariant guardian = WHRead(WHReadyPath(path)).value_or(QVariantMap()).value("guardian");
        EXPECT_EQ(hotKeyStates(), std::pair(false, false));
        return {path, qint32(guardian.toLongLong())};
    }
};

TEST_F(HotkeyGuardianProcessTest, GuardianConfirmsAndServesALivingOwnersRestoreRequest) {
    QString path;
    QVariantMap lease;
    const std::unique_ptr<LYChildProcess> guardian = armWithGuardian(&path, &lease);
    ASSERT_TRUE(guardian);
    EXPECT_EQ(WHRead(WHReadyPath(path)), QVariantMap({{"owner", qint64(::getpid())},
                                                      {"guardian", qint64(guardian->processID())},
                                                      {"token", WHToken(lease)}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(WHReadyPath(path)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(::getsid(guardian->processID()), guardian->processID()) << "a session of its own";
    // It lives as long as the take-over, so it keeps to a few megabytes: no Qt library.
    EXPECT_FALSE(
        LYReadTestFile(QStringLiteral("/proc/%1/maps").arg(guardian->processID())).contains("libQt6"));

    switchBothOff();
    lease.insert("phase", WHPhaseRestore);
    ASSERT_TRUE(WHWrite(path, lease));
    EXPECT_EQ(LYWaitForExit(guardian->processID()), 0);
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_EQ(WHRead(path).value_or(QVariantMap()).value("phase"), QVariant(WHPhaseRestored));
    EXPECT_FALSE(QFileInfo::exists(WHReadyPath(path)));
}

// The owner's release ends by deleting the lease, while its guardian may be
// serving the restore request that began it and marking the lease restored.
// Here the guardian is held just before it places that mark (tests/preload),
// the owner completes its release meanwhile, and then the guardian goes on: a
// mark written back would leave a living owner's lease behind for good.
TEST_F(HotkeyGuardianProcessTest, LeaseReleasedJustBeforeTheRestoredMarkStaysGone) {
    QString path;
    QVariantMap lease;
    ASSERT_TRUE(WHCreateLease(&path, &lease));
    const QByteArray fifo = QFile::encodeName(path + ".hold");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString library = QCoreApplication::applicationDirPath() + "/lanye-hold-placing.so";
    std::vector<std::string> arguments{
        "LD_PRELOAD=" + QFile::encodeName(library).toStdString(),
        "ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS").toStdString() + ":verify_asan_link_order=0",
        "LY_HOLD_PLACING=" + QFile::encodeName(path).toStdString(), LYProgramPath().toStdString()};
    for (const std::string &argument : WHGuardianArguments(path, qint32(::getpid())))
        arguments.push_back(argument);
    const std::unique_ptr<LYChildProcess> guardian = hostProcesses.spawn("/usr/bin/env", arguments);
    ASSERT_TRUE(guardian);
    ASSERT_TRUE(LYWaitForFolder(LYDataFolder(), [&] { return confirmed(path, lease); }));
    switchBothOff();

    // The owner's release: first the restore request the guardian serves ...
    QVariantMap restore = lease;
    restore.insert("phase", WHPhaseRestore);
    ASSERT_TRUE(WHWrite(path, restore));
    ASSERT_TRUE(LYWaitForFolder(LYDataFolder(), [&] { return QFileInfo::exists(path + ".held"); }));
    const int hold = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    // ... then, while the guardian is about to mark it, its own restore and the deletion.
    ASSERT_TRUE(WHRestore(restore));
    QFile::remove(path);
    QFile::remove(WHReadyPath(path));
    ASSERT_EQ(::write(hold, "!", 1), 1);
    ::close(hold);

    EXPECT_EQ(LYWaitForExit(guardian->processID()), 0);
    EXPECT_FALSE(QFileInfo::exists(path)) << "the guardian made the released lease again";
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    QFile::remove(path + ".held");
    QFile::remove(path + ".hold");
    const QStringList left =
        QDir(LYDataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.join(' ').toStdString(), "") << "nothing of the write stays";
}

TEST_F(HotkeyGuardianProcessTest, ReleasedLeaseEndsTheGuardianWithoutTouchingTheHotKeys) {
    struct Case {
        const char *name;
        std::function<void(const QString &path, QVariantMap lease)> release;
    };
    const Case cases[] = {
        {"lease deleted", [](const QString &path, QVariantMap) { QFile::remove(path); }},
        {"lease re-armed under a new token",
         [](const QString &path, QVariantMap lease) {
             lease.insert("token", "T-2");
             ASSERT_TRUE(WHWrite(path, lease));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path;
        QVariantMap lease;
        const std::unique_ptr<LYChildProcess> guardian = armWithGuardian(&path, &lease);
        ASSERT_TRUE(guardian);
        switchBothOff();

        c.release(path, lease);
        EXPECT_EQ(LYWaitForExit(guardian->processID()), 0);
        EXPECT_EQ(hotKeyStates(), std::pair(false, false));
        EXPECT_FALSE(QFileInfo::exists(WHReadyPath(path)));
        QFile::remove(path);
    }
}

// The guardian gives back what the owner found, and only that: the store's
// other entries, understood or not, stay as the user wrote them.
TEST_F(HotkeyGuardianProcessTest, KilledOwnersHotKeysComeBackAndTheNextStartDeletesItsLease) {
    const QString store = QString::fromStdString(SimSymbolicHotKeys::defaultStorePath());
    const struct {
        const char *name;
        QByteArray store; // empty: no file
        QJsonObject after;
    } cases[] = {
        {"no store yet", {}, {{"1", true}, {"2", true}}},
        {"shortcuts the user switched off, and other entries",
         R"({"1": false, "2": false, "60": false, "61": null})",
         {{"1", false}, {"2", false}, {"60", false}, {"61", QJsonValue::Null}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(store);
        if (!c.store.isEmpty())
            LYWriteTestFile(store, c.store);
        const LYSubreaperScope adoptsTheGuardian;
        QProcess owner;
        const auto [path, guardian] = startOwner(owner);
        ASSERT_GT(guardian, 0);

        ::kill(pid_t(owner.processId()), SIGKILL);
        owner.waitForFinished();
        EXPECT_EQ(LYWaitForExit(guardian), 0);
        EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(store)).object(), c.after);
        EXPECT_EQ(WHRead(path).value_or(QVariantMap()).value("phase"), QVariant(WHPhaseRestored));
        EXPECT_FALSE(QFileInfo::exists(WHReadyPath(path)));

        WHSweepStaleLeases();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(HotkeyGuardianProcessTest, StaleArmedLeaseOfAKilledRunIsSweptAtTheNextStart) {
    const LYSubreaperScope adoptsTheGuardian;
    QProcess owner;
    const auto [path, guardian] = startOwner(owner);
    ASSERT_GT(guardian, 0);

    // Both die, the guardian first, as when the whole session is killed.
    ::kill(guardian, SIGKILL);
    ASSERT_TRUE(LYWaitForEnd(guardian));
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished();
    LYWaitForExit(guardian);
    ASSERT_EQ(WHRead(path).value_or(QVariantMap()).value("phase"), QVariant(WHPhaseArmed));
    ASSERT_EQ(hotKeyStates(), std::pair(false, false));

    // The next start, with the switcher disabled.
    LYWindowHotkeys next;
    next.configure(commandTabSettings(false), true);
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(WHReadyPath(path)));
    next.stop();
}

TEST_F(HotkeyGuardianProcessTest, RefusalsAndFailuresEndWithTheirStatus) {
    const std::unique_ptr<LYChildProcess> otherProcess = hostProcesses.spawn("/bin/sleep", {"60"});
    ASSERT_TRUE(otherProcess);
    const qint32 other = otherProcess->processID();
    const qint32 self = qint32(::getpid());
    struct Case {
        const char *name;
        QString path;
        qint32 owner;
        std::function<void(const QString &path)> arrange;
        int status;
        bool leavesReady;
    };
    const QString inData = leasePath();
    const auto writeLease = [](const QVariantMap &content) {
        return [content](const QString &path) { ASSERT_TRUE(WHWrite(path, content)); };
    };
    const Case cases[] = {
        {"lease outside the data folder", home() + "/" + WHLeasePrefix + "T.plist", self,
         writeLease(lease(self, ownStamp())), 2, false},
        {"owner 1", inData, 1, writeLease(lease(1, "")), 2, false},
        {"started by a process that is not the owner", inData, other,
         writeLease(lease(other, QString::fromStdString(hostProcesses.startStamp(other).value_or("?")))), 3,
         false},
        {"a folder stands where the ready file goes", inData, self,
         [&](const QString &path) {
             writeLease(lease(self, ownStamp()))(path);
             ASSERT_TRUE(QDir().mkpath(WHReadyPath(path)));
         },
         6, false},
        {"damaged lease cannot be restored", inData, self,
         writeLease(lease(self, ownStamp(), {{"1", "on"}, {"2", true}}, WHPhaseRestore)), 7, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(LYDataFolder()).removeRecursively();
        ASSERT_TRUE(LYEnsureDataFolder(nullptr));
        switchBothOff();
        c.arrange(c.path);
        const QByteArray leaseBytes = LYReadTestFile(c.path);

        const std::unique_ptr<LYChildProcess> guardian = startGuardian(c.path, c.owner);
        ASSERT_TRUE(guardian);
        EXPECT_EQ(LYWaitForExit(guardian->processID()), c.status);
        EXPECT_EQ(hotKeyStates(), std::pair(false, false));
        EXPECT_EQ(LYReadTestFile(c.path), leaseBytes);
        EXPECT_EQ(QFileInfo(WHReadyPath(c.path)).isFile(), c.leavesReady);
        QFile::remove(c.path);
    }
    ::kill(other, SIGKILL);
    LYWaitForExit(other);
}

} // namespace
