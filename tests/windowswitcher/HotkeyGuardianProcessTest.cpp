#include "windowswitcher/HotkeyLeaseFixture.h"

#include "base/LYFileLock.h"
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
#include <thread>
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

    // Starts the guardian of this process's lease as the take-over does, with
    // the library of tests/preload in it and the settings it reads (such as
    // "LY_REFUSE_EXCHANGE=EINVAL"); its output is kept.
    static void startPreloaded(QProcess &guardian, const QString &path, const QStringList &settings) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/lanye-hold-placing.so");
        environment.insert("ASAN_OPTIONS",
                           qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        for (const QString &setting : settings)
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        guardian.setProcessEnvironment(environment);
        QStringList arguments;
        for (const std::string &argument : WHGuardianArguments(path, qint32(::getpid())))
            arguments.append(QFile::decodeName(QByteArray::fromStdString(argument)));
        guardian.start(LYProgramPath(), arguments);
    }

    // A guardian of a fresh lease of this process under the library of
    // tests/preload, asked for the restore as the owner's release begins.
    struct Marking {
        QString path;
        QVariantMap lease; // as the owner wrote it last, with "phase" "restore"
        QProcess guardian;
    };

    // With hold, the guardian is held once this returns, just before it places
    // its mark at the lease's path (the settings may pick the call).
    void askRestore(Marking &marking, const QStringList &settings, bool hold) {
        ASSERT_TRUE(WHCreateLease(&marking.path, &marking.lease));
        QStringList preloaded = settings;
        if (hold) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(marking.path + ".hold").constData(), 0600), 0);
            preloaded.append("LY_HOLD_PLACING=" + marking.path);
        }
        startPreloaded(marking.guardian, marking.path, preloaded);
        ASSERT_TRUE(LYWaitForFolder(LYDataFolder(), [&] { return confirmed(marking.path, marking.lease); }));
        switchBothOff();
        marking.lease.insert("phase", WHPhaseRestore);
        ASSERT_TRUE(WHWrite(marking.path, marking.lease));
        if (hold) {
            ASSERT_TRUE(
                LYWaitForFolder(LYDataFolder(), [&] { return QFileInfo::exists(marking.path + ".held"); }));
        }
    }

    // Lets the held guardian go on, and removes the files of the hold.
    static void letGo(const Marking &held) {
        const int hold = ::open(QFile::encodeName(held.path + ".hold").constData(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::write(hold, "!", 1), 1);
        ::close(hold);
        QFile::remove(held.path + ".held");
        QFile::remove(held.path + ".hold");
    }

    // The guardian's exit status once it ended, -1 when it did not end in time.
    static int exitStatus(QProcess &guardian) {
        if (!guardian.waitForFinished(int(LYProcessWaitBound * 1000)) ||
            guardian.exitStatus() != QProcess::NormalExit)
            return -1;
        return guardian.exitCode();
    }

    // The data folder's entries, the lease's aside: nothing else may stay of a mark.
    static QString entriesBeside(const QString &path) {
        QStringList entries =
            QDir(LYDataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeOne(QFileInfo(path).fileName());
        return entries.join(' ');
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
    Marking held;
    ASSERT_NO_FATAL_FAILURE(askRestore(held, {}, true));
    // While the guardian is about to mark it, the owner's own restore and the
    // deletion, here without the lock the guardian holds: the exchange of
    // names alone keeps the lease from being made again.
    ASSERT_TRUE(WHRestore(held.lease));
    QFile::remove(held.path);
    QFile::remove(WHReadyPath(held.path));
    letGo(held);

    EXPECT_EQ(exitStatus(held.guardian), 0);
    EXPECT_FALSE(QFileInfo::exists(held.path)) << "the guardian made the released lease again";
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_EQ(entriesBeside(held.path).toStdString(), "") << "nothing of the write stays";
}

// Where the file system refuses to exchange names (NFS, many FUSE file
// systems), the guardian still marks the lease restored, so that the next
// start does not restore from it once more; where it cannot lock the lease
// either, it leaves the lease as it is and says why.
TEST_F(HotkeyGuardianProcessTest, LeaseIsMarkedRestoredWhereNamesCannotBeExchanged) {
    const struct {
        const char *name;
        QStringList refusals;
        QString phase;
        QString output; // empty: nothing
    } cases[] = {
        {"exchange refused with EINVAL", {"LY_REFUSE_EXCHANGE=EINVAL"}, WHPhaseRestored, {}},
        {"exchange refused with ENOTSUP", {"LY_REFUSE_EXCHANGE=ENOTSUP"}, WHPhaseRestored, {}},
        {"no locks either",
         {"LY_REFUSE_EXCHANGE=EINVAL", "LY_REFUSE_LOCKS=ENOLCK"},
         WHPhaseRestore,
         "系统快捷键已恢复，但无法把恢复记入租约“%1”：没有可用的锁\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Marking marking;
        ASSERT_NO_FATAL_FAILURE(askRestore(marking, c.refusals, false));
        EXPECT_EQ(exitStatus(marking.guardian), 0);
        EXPECT_EQ(hotKeyStates(), std::pair(true, true));
        EXPECT_EQ(WHRead(marking.path).value_or(QVariantMap()).value("phase").toString().toStdString(),
                  c.phase.toStdString());
        EXPECT_EQ(QString::fromUtf8(marking.guardian.readAllStandardError()).toStdString(),
                  (c.output.isEmpty() ? QString() : c.output.arg(marking.path)).toStdString());
        EXPECT_EQ(entriesBeside(marking.path).toStdString(), "");
        QFile::remove(marking.path);
    }
}

// Where names cannot be exchanged, the guardian renames its mark over the
// lease after checking that the lease still stands. The owner's release may
// end in between, as in LeaseReleasedJustBeforeTheRestoredMarkStaysGone: its
// deletion then waits for the lock the guardian holds, instead of going first
// and being undone by the rename. The guardian is held just before that
// rename, and the owner deletes the lease under its lock from a thread of its
// own. The owner's real wait is bounded (WindowHotkeysTest has that bound);
// here it lasts as long as the guardian takes on a busy machine, so that only
// the order of the two is tried.
TEST_F(HotkeyGuardianProcessTest, OwnersReleaseDuringTheMarkStaysGoneWhereNamesCannotBeExchanged) {
    Marking held;
    ASSERT_NO_FATAL_FAILURE(askRestore(held, {"LY_REFUSE_EXCHANGE=EINVAL", "LY_HOLD_IN=rename"}, true));
    ASSERT_TRUE(WHRestore(held.lease));
    LYOpenWatch opening(held.path);
    std::thread owner([&] {
        const LYFileLock lease(QFile::encodeName(held.path).toStdString(), LYFileLock::WaitWithoutBound);
        QFile::remove(held.path);
        QFile::remove(WHReadyPath(held.path));
    });
    const bool deleting = opening.wait();
    letGo(held);
    owner.join();
    ASSERT_TRUE(deleting);

    EXPECT_EQ(exitStatus(held.guardian), 0);
    EXPECT_FALSE(QFileInfo::exists(held.path)) << "the guardian made the released lease again";
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_EQ(held.guardian.readAllStandardError().toStdString(), "");
    EXPECT_EQ(entriesBeside(held.path).toStdString(), "");
}

// Another program (a sync tool, an editor) puts its own file at the lease's
// name just before the guardian places its mark: that file stays where it was
// put, whole, and the guardian says that it could not mark the lease.
TEST_F(HotkeyGuardianProcessTest, FileSwappedInBeforeTheMarkStaysInItsPlace) {
    const struct {
        const char *name;
        QStringList settings;
    } cases[] = {
        {"names exchanged", {}},
        {"names cannot be exchanged", {"LY_REFUSE_EXCHANGE=EINVAL", "LY_HOLD_IN=renameat2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Marking held;
        ASSERT_NO_FATAL_FAILURE(askRestore(held, c.settings, true));
        const QByteArray theirs = "someone else's file\n";
        LYWriteTestFile(held.path + ".theirs", theirs);
        ASSERT_EQ(std::rename(QFile::encodeName(held.path + ".theirs").constData(),
                              QFile::encodeName(held.path).constData()),
                  0);
        letGo(held);

        EXPECT_EQ(exitStatus(held.guardian), 0);
        EXPECT_EQ(hotKeyStates(), std::pair(true, true));
        EXPECT_EQ(LYReadTestFile(held.path), theirs);
        EXPECT_EQ(
            QString::fromUtf8(held.guardian.readAllStandardError()).toStdString(),
            QStringLiteral("系统快捷键已恢复，但无法把恢复记入租约“%1”：那里已换成另一个文件，它保持原样\n")
                .arg(held.path)
                .toStdString());
        EXPECT_EQ(entriesBeside(held.path).toStdString(), "");
        QFile::remove(held.path);
    }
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
