/*
 * Drives LYWindowHotkeys through taking Command-Tab over from the system and giving it back.
 * Settings become a plan of chords. If the plan needs the system's own hot keys off, a lease file
 * with their original states is written, a guardian process is started and must confirm itself,
 * and then the system keys go off and the Carbon hot keys are registered. Failures, changed
 * settings and stopping undo this, and the lease stays until the system keys are back on. The
 * fixture scripts the guardian and moves simulated time by hand, so tests must settle or tick
 * before they look at results.
 */
#include "windowswitcher/FakeProcesses.h"
#include "windowswitcher/HotkeyLeaseFixture.h"

#include "platform/InputEvent.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimHotKeys.h"
#include "support/LYProcessWait.h"
#include "windowswitcher/LYWindowHotkeys.h"
#include "windowswitcher/WHModifierMonitor.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

// The take-over with scripted guardians: a start gives a guardian that
// confirms itself at once (unless told otherwise) and runs while its lease
// exists, as the real one does. Carbon hot keys and the event stream are the
// simulated desktop's; the symbolic hot keys are the shared file's.
namespace {

// Key codes as they appear in the chord signatures and registrations below, such as "48:1048576"
// and "48/256".
constexpr quint16 Tab = 48, Grave = 50;
// Event flags, not Carbon modifiers: Command is 1048576 here but 256 in a Carbon registration, and
// Shift is 131072 here but 512 there.
constexpr quint64 Command = LYEventFlagCommand, Shift = LYEventFlagShift, Option = LYEventFlagOption,
                  Function = LYEventFlagFunction;

// JSON numbers are doubles, which hold these key codes and flag masks exactly.
QJsonObject trigger(qint64 key, quint64 modifiers) {
    return {{"key", double(key)}, {"modifiers", double(modifiers)}};
}

// Unless a test says otherwise, the trigger for the current application is Command-`, so a plan
// usually has two triggers.
QJsonObject settings(const QJsonObject &all, const QJsonObject &current = trigger(Grave, Command)) {
    return {{"enabled", true}, {"all", all}, {"current", current}};
}

const QJsonObject commandTab = settings(trigger(Tab, Command));

TEST(WindowHotkeysPlanTest, TriggersBecomeChordsAndOnlyExactCommandTabNeedsTheTakeOver) {
    struct Case {
        const char *name;
        QJsonObject settings;
        QStringList signatures;
        bool native;
    };
    // A trigger gives a forward chord and a second one with Shift added: 1048576 + 131072 =
    // 1179648. A trigger that already holds Shift gives a single chord, a repeated trigger adds
    // nothing, and a Function trigger gives none. Command-Tab needs the take-over with or without
    // Shift, but not with Option added.
    const Case cases[] = {
        {"Command-Tab and Command-`",
         commandTab,
         {"48:1048576", "48:1179648", "50:1048576", "50:1179648"},
         true},
        {"Option-Tab; a Function trigger stays with the tap",
         settings(trigger(Tab, Option), trigger(Grave, Function)),
         {"48:524288", "48:655360"},
         false},
        {"a trigger holding Shift, and current equal to all",
         settings(trigger(Tab, Command | Shift), trigger(Tab, Command | Shift)),
         {"48:1179648"},
         true},
        {"Command-Option-Tab",
         settings(trigger(Tab, Command | Option), trigger(Tab, Command | Option)),
         {"48:1572864", "48:1703936"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WHPlan plan = WHChords(c.settings);
        QStringList signatures;
        for (const WHChord &chord : plan)
            signatures << chord.signature;
        EXPECT_EQ(signatures, c.signatures);
        EXPECT_EQ(WHNativeNeeded(plan), c.native);
    }
    const WHPlan plan = WHChords(commandTab);
    ASSERT_EQ(plan.size(), 4);
    // The chord with Shift steps backwards, hence -1, and keeps the scope of its trigger.
    EXPECT_EQ(plan[1], (WHChord{"all", -1, Tab, Command | Shift, "48:1179648"}));
    EXPECT_EQ(plan[2].scope, "current");
}

class WindowHotkeysTest : public HotkeyLeaseFixture {
  protected:
    WindowHotkeysTest() {
        // The owner's process number and start stamp are fixed, so the guardian's arguments and
        // the ready file can refer to owner 4242.
        processes.ownPID = 4242;
        processes.stamps[4242] = "1700000001:500";
        // Stands in for starting the guardian. The argument at index 1 is the lease path. A
        // confirming guardian writes its ready file before the spawn returns, with the token taken
        // from the lease as it stands then. A new flag is made for each child, so ending an
        // earlier guardian does not end a later one.
        processes.onSpawn =
            [this](const std::string &,
                   const std::vector<std::string> &arguments) -> std::unique_ptr<LYChildProcess> {
            spawns.append({LYUptime(), textsOf(arguments)});
            const QString lease = spawns.last().arguments.value(1);
            if (guardianConfirms)
                WHWrite(WHReadyPath(lease), {{"owner", qint64(4242)},
                                             {"guardian", qint64(9000)},
                                             {"token", WHToken(WHRead(lease).value_or(QVariantMap()))}});
            running = std::make_shared<bool>(true);
            return std::make_unique<FakeChild>(9000 + qint32(spawns.size()), running);
        };
        useProcesses(processes);
        hotkeys.onDiagnostic = [this](const QString &line) { log << line; };
        // A press is kept as scope, step and released flag, so "all 1 0" is a forward press whose
        // modifiers were still held.
        hotkeys.onPress = [this](const QString &scope, int step, bool released) {
            presses << QStringLiteral("%1 %2 %3").arg(scope).arg(step).arg(released);
        };
    }
    // Stopping here runs while the log, the presses and the fake processes still exist. The
    // callbacks and the spawner use them.
    ~WindowHotkeysTest() override { hotkeys.stop(); }

    // The guardian of the lease ends once the lease is gone, within a watch turn.
    void followLeases() {
        // The guardian ends when its lease file is gone and the linger time has passed. With
        // lingerUntil at 0 that is the next call, and with infinity it never happens.
        if (running && !spawns.isEmpty() && !QFileInfo::exists(spawns.last().arguments.value(1)) &&
            LYUptime() >= lingerUntil)
            *running = false;
    }
    void configure(const QJsonObject &settings, bool available = true) {
        hotkeys.configure(settings, available);
        settle();
    }
    void settle() {
        // Comes first, so work that is due now already sees a guardian whose lease has gone as
        // ended.
        followLeases();
        dispatch().runUntilIdle();
    }
    // The owner's health tick: configure every 0.3 s for `seconds` (off the
    // 5 s grid of the retries, so no tick falls on a retry's due time).
    void tick(const QJsonObject &settings, double seconds) {
        for (double t = 0; t < seconds; t += 0.3) {
            // Six steps of 0.05 s make one 0.3 s tick. The small steps let a guardian end between
            // two ticks, close to the time its lease went.
            for (int i = 0; i < 6; ++i) {
                dispatch().advance(0.05);
                followLeases();
            }
            configure(settings);
        }
    }
    QStringList registered() {
        QStringList combinations;
        // Counts just the registrations with this signature on the dispatcher target, written as
        // key code and Carbon modifiers: Command-Shift-Tab is 48/768, from 256 + 512.
        for (const SimHotKeys::Registration &r : desktop().hotKeys().registrations())
            if (r.hotKeyID.signature == LYFourCharCode("LYWK") && r.target == LYHotKeyTarget::Dispatcher)
                combinations << QStringLiteral("%1/%2").arg(r.keyCode).arg(r.modifiers);
        return combinations;
    }
    static QStringList leaseFiles() {
        // The pattern also matches the ".ready" file beside a lease, so an empty list means both
        // are gone.
        return QDir(LYDataFolder()).entryList({WHLeasePrefix + "*"}, QDir::Files);
    }
    qsizetype logged(const QString &start) const {
        return std::count_if(log.begin(), log.end(),
                             [&](const QString &line) { return line.startsWith(start); });
    }

    static QStringList textsOf(const std::vector<std::string> &arguments) {
        QStringList texts;
        for (const std::string &argument : arguments)
            texts << QString::fromStdString(argument);
        return texts;
    }

    struct Spawn {
        double uptime;
        QStringList arguments;
    };
    // The fake processes and the state the spawner uses are declared before hotkeys, so they
    // outlive it when the members are destroyed in reverse order.
    FakeProcesses processes;
    bool guardianConfirms = true;
    double lingerUntil = 0;
    // Shared with the fake child, so writing false here is how a test ends the guardian.
    std::shared_ptr<bool> running;
    QList<Spawn> spawns;
    QStringList log, presses;
    LYWindowHotkeys hotkeys;
};

TEST_F(WindowHotkeysTest, CommandTabIsTakenOverUnderAConfirmedGuardianAndStopGivesItBack) {
    configure(commandTab);
    ASSERT_EQ(spawns.size(), 1);
    const QString lease = spawns[0].arguments[1];
    EXPECT_EQ(spawns[0].arguments, textsOf(WHGuardianArguments(lease, 4242)));
    // The lease must hold the states from before the take-over, because they are what has to be
    // put back if the owner dies.
    EXPECT_EQ(WHRead(lease).value_or(QVariantMap()).value("original"), QVariant(bothOn()));
    EXPECT_EQ(hotKeyStates(), std::pair(false, false));
    EXPECT_EQ(registered(), QStringList({"48/256", "48/768", "50/256", "50/768"}));
    // Caps Lock does not take part in matching, so Command-Tab stays owned while it is on.
    EXPECT_TRUE(hotkeys.ownsKey(Tab, Command | LYEventFlagCapsLock));
    EXPECT_FALSE(hotkeys.ownsKey(Tab, Option));
    EXPECT_EQ(log, QStringList({"系统热键注册完成：4组，独立松键确认与崩溃恢复已就绪"}));

    hotkeys.stop();
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_TRUE(leaseFiles().isEmpty());
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_EQ(desktop().hotKeys().handlerCount(LYHotKeyTarget::Dispatcher), 0);
    EXPECT_FALSE(hotkeys.ownsKey(Tab, Command));
}

TEST_F(WindowHotkeysTest, OptionTabRegistersWithoutLeaseOrGuardianAndNothingWhenUnavailableOrDisabled) {
    // Neither trigger is Command-Tab, so the system's hot keys can stay on and no guardian is
    // needed.
    const QJsonObject optionTab = settings(trigger(Tab, Option), trigger(Grave, Option));
    configure(optionTab, false);
    EXPECT_TRUE(registered().isEmpty());
    QJsonObject disabled = optionTab;
    disabled["enabled"] = false;
    configure(disabled);
    EXPECT_TRUE(registered().isEmpty());

    hotKeys.setRefusesChanges(true); // any change of the system's hot keys would show as a failure
    configure(optionTab);
    EXPECT_EQ(registered(), QStringList({"48/2048", "48/2560", "50/2048", "50/2560"}));
    EXPECT_TRUE(spawns.isEmpty());
    EXPECT_TRUE(leaseFiles().isEmpty());
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
}

TEST_F(WindowHotkeysTest, UnconfirmedGuardianGivesUpAfterThirtyOneChecksLogsOnceAndBacksOff) {
    guardianConfirms = false;
    const double start = LYUptime();
    configure(commandTab);
    // Checks come every 0.05 s starting at once, so the thirty-first falls at 30 × 0.05 = 1.5 s.
    // At 1.45 s the owner must still be waiting.
    dispatch().advance(1.45);
    EXPECT_EQ(logged("快捷键恢复守护进程未就绪"), 0) << "still checking";
    dispatch().advance(0.05);
    EXPECT_EQ(log, QStringList({"快捷键恢复守护进程未就绪，保留系统原生快捷键"}));
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_TRUE(leaseFiles().isEmpty());
    EXPECT_TRUE(registered().isEmpty());

    // Ticks fall at 1.5 s plus multiples of 0.3 s. The first one past the 5 s delay is at 5.1 s,
    // and the first past the doubled 10 s delay comes 10.2 s after that.
    tick(commandTab, 40);
    ASSERT_GE(spawns.size(), 3);
    EXPECT_NEAR(spawns[1].uptime - start, 5.1, 1e-6) << "first retry: 5 s after the plan began, on a tick";
    EXPECT_NEAR(spawns[2].uptime - spawns[1].uptime, 10.2, 1e-6) << "second retry waits twice as long";
    EXPECT_EQ(logged("快捷键恢复守护进程未就绪"), 1) << "the same failure is logged once";

    // A guardian that confirms later must still lead to a full take-over, so repeated failures may
    // delay the attempts but not end them.
    guardianConfirms = true;
    tick(commandTab, 60);
    EXPECT_EQ(log.last(), "系统热键注册完成：4组，独立松键确认与崩溃恢复已就绪");
}

TEST_F(WindowHotkeysTest, ArmingFailuresReleaseTheLeaseAndRegisterNothing) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString line;
    };
    // Each case breaks a different step of arming, and the result must be the same: system hot
    // keys on, no lease, nothing registered. A failed handler installation writes no line of its
    // own.
    const Case cases[] = {
        {"symbolic hot keys unavailable", [this] { hotKeys.setAvailable(false); },
         "系统保留快捷键接口不可用，继续使用原有监听"},
        {"the guardian cannot be started", [this] { processes.onSpawn = nullptr; },
         "无法启动快捷键恢复守护进程，未接管系统快捷键"},
        {"the system keeps its hot keys on", [this] { hotKeys.setRefusesChanges(true); },
         "系统快捷键未能关闭，已恢复原生快捷键，保留监听作为备用"},
        {"the handler cannot be installed", [this] { desktop().hotKeys().setInstallStatus(LYParamErr); }, ""},
    };
    // Kept because one case removes the spawner, and the cases after it need it back.
    const auto spawner = processes.onSpawn;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        log.clear();
        configure(commandTab);
        EXPECT_EQ(log, c.line.isEmpty() ? QStringList() : QStringList({c.line}));
        EXPECT_TRUE(registered().isEmpty());
        EXPECT_TRUE(leaseFiles().isEmpty());
        EXPECT_EQ(hotKeyStates(), std::pair(true, true));
        // Forgets the failed plan, so the next case's identical settings start a fresh attempt
        // instead of being held back by the retry delay.
        hotkeys.stop();
        hotKeys.setAvailable(true);
        hotKeys.setRefusesChanges(false);
        desktop().hotKeys().setInstallStatus(LYNoErr);
        processes.onSpawn = spawner;
    }
}

TEST_F(WindowHotkeysTest, RegistrationStillFailingAfterSevenPassesGivesTheSystemHotKeysBackFirst) {
    // Another holder has Command-`, so that one chord can never be registered while the other
    // three can.
    desktop().hotKeys().holdElsewhere(Grave, LYCarbonCommandKey);
    std::pair<bool, bool> statesWhenLogged{false, false};
    hotkeys.onDiagnostic = [&](const QString &line) {
        log << line;
        // Reads the states at the moment of logging. They start as off, so the check below proves
        // the system hot keys were back on before the message was written.
        statesWhenLogged = hotKeyStates();
    };
    configure(commandTab);
    // Seven passes 0.05 s apart end at 6 × 0.05 = 0.3 s. The first tries four chords and the other
    // six try just the missing one, which makes ten calls. The three that did succeed must be
    // taken back as well.
    dispatch().advance(0.3);
    EXPECT_EQ(log,
              QStringList(
                  {"系统热键注册未完成（键50 修饰0x100000 状态-9878），已恢复原生快捷键，保留监听作为备用"}));
    EXPECT_EQ(statesWhenLogged, std::pair(true, true));
    EXPECT_EQ(desktop().hotKeys().registerCalls(), 4 + 6) << "each pass registers only what is missing";
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_TRUE(leaseFiles().isEmpty());
}

TEST_F(WindowHotkeysTest, SameSettingsChangeNothingAChangedTriggerRebuildsEverything) {
    configure(commandTab);
    // The owner configures on every tick, so unchanged settings must neither start another
    // guardian nor register again.
    tick(commandTab, 3);
    EXPECT_EQ(spawns.size(), 1);
    EXPECT_EQ(desktop().hotKeys().registerCalls(), 4);

    lingerUntil = LYUptime() + 0.2; // the released guardian takes a watch turn to end
    // The old lease is released at once, but the new guardian may start only after the old one has
    // ended. Otherwise two guardians could be acting on the same system hot keys.
    const double changed = LYUptime();
    const QJsonObject commandOne = settings(trigger(Tab, Command), trigger(18, Command));
    configure(commandOne);
    tick(commandOne, 1);
    ASSERT_EQ(spawns.size(), 2);
    EXPECT_NE(spawns[1].arguments[1], spawns[0].arguments[1]) << "a new lease";
    EXPECT_GE(spawns[1].uptime - changed, 0.2) << "after the old guardian ended";
    EXPECT_LT(spawns[1].uptime - changed, 0.5);
    EXPECT_EQ(registered(), QStringList({"48/256", "48/768", "18/256", "18/768"}));
    const QString newLease = QFileInfo(spawns[1].arguments[1]).fileName();
    EXPECT_EQ(leaseFiles(), QStringList({newLease, newLease + ".ready"}));
    EXPECT_EQ(hotKeyStates(), std::pair(false, false));

    lingerUntil = std::numeric_limits<double>::infinity(); // one that never ends is waited for 1 s
    const double again = LYUptime();
    configure(commandTab);
    // The old guardian never ends here, so the wait is cut off and the new take-over goes on after
    // exactly 1 s.
    tick(commandTab, 2);
    ASSERT_EQ(spawns.size(), 3);
    EXPECT_NEAR(spawns[2].uptime - again, 1.0, 1e-9);
}

TEST_F(WindowHotkeysTest, LostGuardianGivesTheHotKeysBackBeforeArmingAgain) {
    configure(commandTab);
    QList<std::pair<int, bool>> changes;
    // Records the order of the switches: both system hot keys go on before either goes off again,
    // so the new lease does not take the switched-off state for the original one.
    hotKeys.onSet = [&](int hotKey, bool enabled) { changes.append({hotKey, enabled}); };
    *running = false;
    tick(commandTab, 0.5);
    EXPECT_EQ(logged("恢复守护进程已停止，先恢复系统快捷键再重新接管"), 1);
    EXPECT_EQ(changes, (QList<std::pair<int, bool>>{{1, true}, {2, true}, {1, false}, {2, false}}));
    // The hook refers to a local list and must not outlive it.
    hotKeys.onSet = nullptr;
    EXPECT_EQ(spawns.size(), 2);
    EXPECT_EQ(registered().size(), 4);
}

TEST_F(WindowHotkeysTest, FailedOwnRestoreLeavesTheLeaseToTheGuardianAndIsLoggedOnce) {
    configure(commandTab);
    const QString lease = spawns[0].arguments[1];
    // With the interface gone, the owner cannot turn the system hot keys back on when the
    // take-over is disabled.
    hotKeys.setAvailable(false);
    QJsonObject disabled = commandTab;
    disabled["enabled"] = false;
    configure(disabled);
    tick(disabled, 2);
    EXPECT_EQ(logged("系统快捷键恢复正在由独立守护进程重试"), 1);
    // The lease stays, marked for restoring, so the guardian still knows there is work to do. The
    // owner's own chords are gone already, and the message is not repeated on later ticks.
    EXPECT_EQ(WHRead(lease).value_or(QVariantMap()).value("phase"), QVariant(WHPhaseRestore));
    EXPECT_TRUE(registered().isEmpty());

    // Once the interface is back, a later tick of the same disabled settings finishes the restore
    // and removes the lease.
    hotKeys.setAvailable(true);
    tick(disabled, 0.5);
    EXPECT_TRUE(leaseFiles().isEmpty());
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
}

TEST_F(WindowHotkeysTest, FirstConfigureSweepsALeaseLeftByACrashWhateverThePlan) {
    const QString stale = leasePath("CRASHED");
    // Written before the first configure, which is the one that looks for leftovers. The plan is
    // disabled, so nothing but the sweep could turn the system hot keys back on.
    ASSERT_TRUE(WHWrite(stale, lease(31337, "1600000000:1")));
    switchBothOff();
    QJsonObject disabled = commandTab;
    disabled["enabled"] = false;
    configure(disabled);
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_TRUE(leaseFiles().isEmpty());
}

// Another process that holds the lock of the file at path (a guardian stopped
// inside its "restored" mark holds a lease's so) until the test lets it go.
// Should the test hang on the lock meanwhile, the holder lets it go by itself
// once LYProcessWaitBound has passed, and the test fails.
class LockHolder {
  public:
    explicit LockHolder(const QString &path) {
        // Encoded before the fork, because allocating memory in the child of a process with
        // threads can deadlock.
        const QByteArray name = QFile::encodeName(path);
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe in the child of a process with threads.
            ::close(release[1]);
            // The child opens the file itself, so the lock belongs to its own open file. A flock
            // on a descriptor inherited from the parent would be shared with the parent.
            const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "!", 1) != 1)
                ::_exit(2);
            // Closing the parent's end of the pipe wakes the poll with a hang-up. This works
            // because the child closed its own copy of that end above. Exit code 0 means it was
            // let go, 1 that time ran out, 2 that it never got the lock.
            pollfd letGo{release[0], POLLIN, 0};
            ::_exit(::poll(&letGo, 1, int(LYProcessWaitBound * 1000)) > 0 ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        // Blocks until the child reports the lock or exits. The parent has closed its copy of the
        // writing end, so a child that fails gives end of file here instead of a hang.
        holding_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    // A copy would close the same pipe end and wait for the same child a second time.
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool holding() const { return holding_; }

    // Whether it still held the lock when let go, rather than giving up on
    // the test.
    bool letGo() {
        // The pipe end is gone after the first call, so the destructor does nothing when the test
        // has already let go.
        if (release_ < 0)
            return false;
        ::close(std::exchange(release_, -1));
        return pid_ > 0 && LYWaitForExit(pid_) == 0;
    }

  private:
    // These values stand if a pipe cannot be made: holding() is false and letGo() has nothing to
    // close or wait for.
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

// The owner changes its leases on the main thread. While another process
// holds a lease's lock, the owner waits for it WHLockWait at most, then goes
// on without it and says so in the run log: at the start's sweep of a lease a
// crashed run left, and when the take-over is turned off (as at quitting).
TEST_F(WindowHotkeysTest, ALeaseLockHeldByAnotherProcessHoldsTheOwnerOnlyForTheStatedWait) {
    // Builds the one line expected for a lease whose lock could not be had in time.
    const auto waitedOut = [](const QString &lease) {
        return QStringLiteral("快捷键租约“%1”的锁被另一进程占用超过 0.5 秒，已不等锁继续").arg(lease);
    };
    QJsonObject disabled = commandTab;
    disabled["enabled"] = false;

    const QString stale = leasePath("CRASHED");
    ASSERT_TRUE(WHWrite(stale, lease(31337, "1600000000:1")));
    switchBothOff();
    LockHolder sweptHolder(stale);
    ASSERT_TRUE(sweptHolder.holding());
    configure(disabled);
    EXPECT_EQ(log, QStringList({waitedOut(stale)}));
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_TRUE(leaseFiles().isEmpty());
    // The holder exits with 0 only if this call woke it, so true shows that the sweep finished
    // while the lock was still taken.
    EXPECT_TRUE(sweptHolder.letGo()) << "the sweep waited until the lock was let go";

    configure(commandTab);
    ASSERT_EQ(spawns.size(), 1);
    const QString own = spawns[0].arguments[1];
    // Taken after the take-over is complete, so that arming runs without the lock in its way and
    // just the release meets it.
    LockHolder releasedHolder(own);
    ASSERT_TRUE(releasedHolder.holding());
    log.clear();
    configure(disabled);
    EXPECT_EQ(log, QStringList({waitedOut(own)}));
    EXPECT_EQ(hotKeyStates(), std::pair(true, true));
    EXPECT_TRUE(leaseFiles().isEmpty());
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_TRUE(releasedHolder.letGo()) << "the release waited until the lock was let go";
}

// Presses reach the handler possibly late; the event's time and the modifier
// thread's release times decide whether the modifiers were already let go.
TEST_F(WindowHotkeysTest, PressesReportWhetherTheTriggerModifiersWereAlreadyReleased) {
    // The Function trigger gives no chord, so Command-` belongs to the scope "all" alone.
    const QJsonObject commandGrave = settings(trigger(Grave, Command), trigger(Grave, Function));
    configure(commandGrave);
    QList<quint64> modifierNotices;
    hotkeys.onModifiers = [&](quint64 flags) { modifierNotices << flags; };
    SimEventTap &events = desktop().eventTap();
    const quint32 id = desktop().hotKeys().registrationFor(Grave, LYCarbonCommandKey)->hotKeyID.id;
    struct Case {
        const char *name;
        QList<quint64> flagsAfterPress; // seen by the modifier thread after the press, before it is handled
        bool released;
    };
    // Letting go counts even if Command is down again when the press is handled, so the current
    // flags alone would give the wrong answer for the third case. Shift is no part of this
    // trigger, and its release does not count.
    const Case cases[] = {
        {"Command held throughout", {Command}, false},
        {"Command already up", {0}, true},
        {"Command let go and pressed again", {0, Command}, true},
        {"only Shift let go", {Command | Shift, Command}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Command must be down, and the modifier thread must have seen it, before the press time
        // is taken.
        events.inject(SimFlagsChanged(Command));
        dispatch().drain(WHModifierMonitor::ThreadName);
        const double pressTime = LYUptime();
        dispatch().advance(0.01);
        for (quint64 flags : c.flagsAfterPress)
            events.inject(SimFlagsChanged(flags));
        // Lets the thread record the changes before the late press arrives, since the handler
        // judges by what is recorded.
        dispatch().drain(WHModifierMonitor::ThreadName);
        presses.clear();
        LYHotKeyEvent event;
        event.hotKeyID = LYHotKeyID{LYFourCharCode("LYWK"), id};
        // The time of the press, 0.01 s before the changes, and not the time at which the handler
        // runs.
        event.timeSeconds = pressTime;
        EXPECT_EQ(desktop().hotKeys().send(LYHotKeyTarget::Dispatcher, event), LYNoErr);
        EXPECT_EQ(presses, QStringList({QStringLiteral("all 1 %1").arg(c.released)}));
        // Moves time on, so the next case's press is later than this case's releases.
        dispatch().advance(0.01);
    }
    EXPECT_EQ(log.last(), "系统热键接管：all，正向，松键等待，安全输入0");
    dispatch().runUntilIdle();
    EXPECT_FALSE(modifierNotices.isEmpty());
    EXPECT_EQ(modifierNotices.last(), Command) << "the current state, read on main";

    presses.clear();
    // A foreign signature, or an unknown id under the right one, must be answered as not handled
    // and must not reach onPress.
    LYHotKeyEvent foreign;
    foreign.hotKeyID = LYHotKeyID{LYFourCharCode("QYhk"), id};
    EXPECT_EQ(desktop().hotKeys().send(LYHotKeyTarget::Dispatcher, foreign), LYEventNotHandledErr);
    foreign.hotKeyID = LYHotKeyID{LYFourCharCode("LYWK"), id + 100};
    EXPECT_EQ(desktop().hotKeys().send(LYHotKeyTarget::Dispatcher, foreign), LYEventNotHandledErr);
    EXPECT_TRUE(presses.isEmpty());
}

// The thread holds the monitor while it records a change; when its owner
// stops it meanwhile, the notice of that change must not reach the owner
// (after a restart it would pass for one of the new thread's). The test's
// reference stands for the thread's.
TEST_F(WindowHotkeysTest, AStoppedModifierMonitorTellsItsOwnerNothingMore) {
    int notices = 0;
    const std::shared_ptr<WHModifierMonitor> monitor = WHModifierMonitor::start([&] { ++notices; });
    // Called on the main thread in place of the modifier thread. The notice arrives once the main
    // queue has run.
    monitor->recordFlags(0, LYUptime());
    dispatch().runUntilIdle();
    EXPECT_EQ(notices, 1);

    monitor->recordFlags(0, LYUptime());
    // Stops between the recording and the delivery, while the second notice is still waiting, so
    // the count must stay at 1.
    monitor->stop();
    dispatch().runUntilIdle();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(monitor->releasedAfter(Option, 0)) << "what it recorded still counts";
}

} // namespace
