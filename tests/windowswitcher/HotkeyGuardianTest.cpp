/*
 * Runs the guardian inside the test process, with scripted processes and simulated hot keys but
 * real lease files in a temporary data folder. A test arms a lease, which also switches both hot
 * keys off, scripts what the processes will answer, calls guard() and then checks the status, the
 * ready file, the hot keys and the phase left in the lease. Because guard() returns when the
 * guardian has ended, changes that must happen during its run are made from hooks on its waits,
 * its pauses and the setting of a hot key.
 */
#include "windowswitcher/FakeProcesses.h"
#include "windowswitcher/HotkeyLeaseFixture.h"

#include "support/LYTestFiles.h"
#include "windowswitcher/LYHotkeyGuardian.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

// The guardian's decisions with scripted processes: its refusals, its watch
// loop and its restore tries. The real processes are in
// HotkeyGuardianProcessTest.
namespace {

// The base constructor installs the host's processes first and this one replaces them with the
// scripted ones. The members are initialised before the constructor body, so path is ready when it
// is copied into the script.
class HotkeyGuardianTest : public HotkeyLeaseFixture {
  protected:
    HotkeyGuardianTest() {
        processes.runawayLease = path;
        useProcesses(processes);
    }

    // A lease of the scripted owner (the guardian's parent), with the hot keys
    // switched off as the take-over leaves them.
    void arm(const QVariantMap &original = bothOn(), const QString &phase = WHPhaseArmed) {
        // The stamp is copied from the scripted process table, so the lease names exactly the
        // process the script reports as running. A test then breaks the match by changing one
        // side.
        ASSERT_TRUE(
            WHWrite(path, lease(owner, QString::fromStdString(processes.stamps[owner]), original, phase)));
        switchBothOff();
    }

    // A fresh data folder and fresh scripted processes for the next row of a table, armed.
    void armAgain(const QVariantMap &original = bothOn()) {
        // The whole folder goes, because a row can leave more than its lease behind: a ready file,
        // or the real.plist that a link points to.
        QDir(LYDataFolder()).removeRecursively();
        ASSERT_TRUE(LYEnsureDataFolder(nullptr));
        // Assigned in place because the installed services hold the address of this member. The
        // assignment also drops the hooks, counters and stamps of the last row, and the lease path
        // with them, so the path has to be set again.
        processes = FakeProcesses();
        processes.runawayLease = path;
        arm(original);
    }

    // Plays the owner changing one entry: the lease is read whole, altered and written whole, so
    // the other entries keep their values. A failed ASSERT leaves this helper but not the test
    // that called it.
    void rewriteLease(const QString &key, const QVariant &value) {
        std::optional<QVariantMap> current = WHRead(path);
        ASSERT_TRUE(current);
        current->insert(key, value);
        ASSERT_TRUE(WHWrite(path, *current));
    }

    // The default repeats the number in owner, since a non-static member cannot be a default
    // argument. The two must stay equal, or each plain guard() would name a process that does not
    // own the lease.
    int guard(qint32 pid = 777) { return guardAt(path, pid); }
    int guardAt(const QString &leasePath, qint32 pid) {
        return LYHotkeyGuardian(leasePath.toStdString(), pid, processes, hotKeys);
    }
    bool ready() const { return QFileInfo::exists(WHReadyPath(path)); }
    // Gives an invalid QVariant when the lease cannot be read, which is how the tables below
    // express that no lease is left.
    QVariant phase() const { return WHRead(path).value_or(QVariantMap()).value("phase"); }

    const qint32 owner = 777;
    const QString path = leasePath();
    FakeProcesses processes;
};

// The rows share one armed lease because a refusal must change nothing. The checks after the loop
// therefore cover all the rows together: a single wait or hot-key change in one of them would
// show.
TEST_F(HotkeyGuardianTest, RefusesAnOwnerBelowTwoOrALeaseOutsideTheDataFolder) {
    arm();
    const QString name = QFileInfo(path).fileName();
    struct Case {
        const char *name;
        QString path;
        qint32 pid;
    };
    // Each row has one fault: the first three pair the right path with a bad owner, the rest pair
    // the right owner with a bad path. The path through "sub/../" leads back to the data folder
    // once the dots are folded away, and must be refused all the same.
    const Case cases[] = {
        {"owner 1", path, 1},
        {"owner 0", path, 0},
        {"negative owner", path, -777},
        {"temporary folder", QDir::tempPath() + "/" + name, owner},
        {"subfolder", LYDataFile("sub/") + name, owner},
        {"climbing back out of a subfolder", LYDataFile("sub/../") + name, owner},
        {"relative path", name, owner},
        {"other file name", LYDataFile("lease.plist"), owner},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guardAt(c.path, c.pid), 2);
    }
    EXPECT_FALSE(ready());
    EXPECT_EQ(hotKeyStates(), std::pair(false, false));
    EXPECT_EQ(processes.waits, 0);
}

// Each row begins with a lease the guardian would accept and then spoils it, so status 3 can be
// put down to that change. The hot keys must stay off: a guardian that cannot tie the lease to its
// parent has no business restoring from it.
TEST_F(HotkeyGuardianTest, RefusesALeaseThatIsNotItsParentsOwn) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no lease", [&] { QFile::remove(path); }},
        {"lease is a link",
         [&] {
             // The valid lease is moved, not deleted, so the link leads to content that would
             // pass. What is left to refuse is the link itself.
             const QString real = LYDataFile("real.plist");
             ASSERT_TRUE(QFile::rename(path, real));
             ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(path).constData()),
                       0);
         }},
        {"another owner", [&] { rewriteLease("owner", qint64(778)); }},
        {"owner's id reused", [&] { processes.stamps[owner] = "1700000999:0"; }},
        {"owner gone", [&] { processes.stamps.erase(owner); }},
        {"no stamp recorded, none readable",
         [&] {
             // With no stamp to compare on either side, the owner's identity is unproved. That
             // must count as a refusal and not as a match.
             rewriteLease("stamp", "");
             processes.stamps.erase(owner);
         }},
        {"started by another process", [&] { processes.parentPID = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        armAgain();
        c.arrange();
        EXPECT_EQ(guard(), 3);
        EXPECT_FALSE(ready());
        EXPECT_EQ(hotKeyStates(), std::pair(false, false));
    }
}

TEST_F(HotkeyGuardianTest, WithoutAnExitQueueItStopsBeforeConfirming) {
    arm();
    processes.queueAvailable = false;
    EXPECT_EQ(guard(), 4);
    EXPECT_FALSE(ready());
    EXPECT_EQ(hotKeyStates(), std::pair(false, false));
}

TEST_F(HotkeyGuardianTest, UnwatchableOwnerGetsOneRestoreAndNoConfirmation) {
    // The unequal original values tell a true restore from one that merely switches both hot keys
    // on. Unlike a missing exit queue, which ends with 4 and leaves the hot keys off, this failure
    // puts them back before ending with 5, yet the phase stays armed.
    arm({{"1", true}, {"2", false}});
    processes.watchSucceeds = false;
    EXPECT_EQ(guard(), 5);
    EXPECT_EQ(processes.watchedPID, owner);
    EXPECT_FALSE(ready());
    EXPECT_EQ(hotKeyStates(), std::pair(true, false));
    EXPECT_EQ(phase(), QVariant(WHPhaseArmed));
}

// Each turn waits for the owner's exit, then re-reads the lease: it restores
// when the owner is gone or asks for it, and ends quietly once the lease is
// released. Here the event of each row happens at the third wait.
TEST_F(HotkeyGuardianTest, WatchLoopRestoresForAGoneOwnerOrARequestAndEndsOnRelease) {
    struct Case {
        const char *name;
        std::function<bool()> atThirdWait; // answers whether the exit notice arrived
        bool restores;
        QVariant phaseAfter; // invalid: no lease
    };
    // Only the first row delivers an exit notice. The others return false, so the guardian has to
    // find the change by looking at the process and the lease again after a wait that brought no
    // news.
    const Case cases[] = {
        {"exit notice", [] { return true; }, true, WHPhaseRestored},
        {"owner's id reused, no notice",
         [&] {
             // Process 777 still exists here, but with another start stamp, so it is no longer the
             // owner and the hot keys are due back.
             processes.stamps[owner] = "1700000999:0";
             return false;
         },
         true, WHPhaseRestored},
        {"owner asks for a restore",
         [&] {
             rewriteLease("phase", WHPhaseRestore);
             return false;
         },
         true, WHPhaseRestored},
        {"owner deleted the lease",
         [&] {
             QFile::remove(path);
             return false;
         },
         false, QVariant()},
        {"owner re-armed under a new token",
         [&] {
             // The lease is still armed but belongs to a newer take-over. The guardian of T-1 has
             // to leave both the file and the hot keys alone.
             rewriteLease("token", "T-2");
             return false;
         },
         false, WHPhaseArmed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        armAgain({{"1", true}, {"2", false}});
        std::optional<QVariantMap> confirmation;
        processes.onWait = [&](int wait) {
            // The ready file has to be read during the run: it is there by the first wait and gone
            // again when guard() returns.
            if (wait == 1)
                confirmation = WHRead(WHReadyPath(path));
            // The event runs at the third wait alone, because && stops early at the others. Waits
            // 1 and 2 bring nothing and the loop goes on; a final count of 3 shows that the
            // guardian acted in the same turn as the event.
            return wait == 3 && c.atThirdWait();
        };

        EXPECT_EQ(guard(), 0);
        EXPECT_EQ(processes.waits, 3);
        EXPECT_EQ(confirmation,
                  QVariantMap({{"owner", qint64(owner)}, {"guardian", qint64(4242)}, {"token", "T-1"}}));
        EXPECT_FALSE(ready());
        EXPECT_EQ(hotKeyStates(), c.restores ? std::pair(true, false) : std::pair(false, false));
        EXPECT_EQ(phase(), c.phaseAfter);
    }
}

// The lease is read again before every restore try and before it is marked
// restored: an owner that released it, or re-armed, must not have the hot keys
// switched back on under its new take-over, nor its new lease overwritten.
TEST_F(HotkeyGuardianTest, RestoreTriesStopWhenTheLeaseIsReleasedMeanwhile) {
    struct Case {
        const char *name;
        bool refuseChanges;
        std::function<void()> duringSecondPause;
        std::function<void()> afterRestoring;
        int status;
        int pauses;
        QVariant phaseAfter; // invalid: no lease
        QString tokenAfter;
    };
    // In the first row every change is refused, so the guardian gives up with 7 after 30 pauses
    // and leaves the lease armed. In the second, the second pause deletes the lease; the guardian
    // then finds none and ends with 0, without a third pause.
    const Case cases[] = {
        {"thirty failed tries", true, {}, {}, 7, 30, WHPhaseArmed, "T-1"},
        {"lease deleted between tries", true, [&] { QFile::remove(path); }, {}, 0, 2, QVariant(), ""},
        {"lease re-armed between tries",
         true,
         [&] { rewriteLease("token", "T-2"); },
         {},
         0,
         2,
         WHPhaseArmed,
         "T-2"},
        {"lease re-armed while restoring",
         false,
         {},
         [&] { rewriteLease("token", "T-2"); },
         0,
         0,
         WHPhaseArmed,
         "T-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        armAgain();
        // The exit notice comes at the first wait, which takes the guardian straight to its
        // restore tries.
        processes.onWait = [](int) { return true; };
        processes.onPause = [&](int pause) {
            if (pause == 2 && c.duringSecondPause)
                c.duringSecondPause();
        };
        hotKeys.setRefusesChanges(c.refuseChanges);
        // Changes the lease while the restore is setting the hot keys, before the guardian can
        // mark it restored. The last row then expects T-2 to be still armed.
        hotKeys.onSet = [&](int hotKey, bool) {
            if (hotKey == LYSymbolicHotKeyCommandShiftTab && c.afterRestoring)
                c.afterRestoring();
        };

        EXPECT_EQ(guard(), c.status);
        // Undone before the next row, whose armAgain() switches the hot keys off through the same
        // object. A leftover refusal would block that, and a leftover hook would run in the middle
        // of arming.
        hotKeys.setRefusesChanges(false);
        hotKeys.onSet = nullptr;
        EXPECT_EQ(processes.pauses, c.pauses);
        EXPECT_EQ(phase(), c.phaseAfter);
        EXPECT_EQ(WHToken(WHRead(path).value_or(QVariantMap())), c.tokenAfter);
        EXPECT_EQ(ready(), c.status == 7) << "the ready file stays only for the next sweep";
    }
}

} // namespace
