/*
 * Checks the order, timing and thread identity of work given to the dispatch layer, on two engines
 * behind the same free functions. With the manual engine nothing runs until the test calls
 * runMainTurn, drain, advance or the like, and time is virtual: it moves through advance and
 * through sleeps and waits on a queue. Callbacks append to a log with the virtual time, so a whole
 * schedule is compared as one list. The Qt tests install an engine with real threads and a real
 * event loop, so they wait on conditions with a time limit and check lower bounds instead of exact
 * times.
 */
#include "base/Dispatch.h"
#include "base/LYQtDispatch.h"
#include "support/LYTestFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The AddressSanitizer runtime provides this symbol; in a build without it the reference would not
// link, hence the guard here and in available().
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void *, std::size_t),
                                                         void (*free)(const volatile void *));
#endif

namespace {

// Heap allocations (malloc or new) made on this thread while one lives; known
// only under AddressSanitizer, whose allocator reports them to a hook.
class AllocationCounter {
  public:
    // Tests ask this before making a counter: without the hook the count would stay 0 and a check
    // for no allocations would pass without checking anything.
    static bool available() {
#if defined(__SANITIZE_ADDRESS__)
        // The static makes the installation happen once per process. The hook then stays in place,
        // and the counting flag decides whether an allocation is counted.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void *, std::size_t) { count += counting ? 1 : 0; },
            [](const volatile void *) {});
        return installed;
#else
        return false;
#endif
    }

    // Resets the shared count, so two counters must not overlap on one thread: the inner one would
    // wipe the outer's count and end its counting.
    AllocationCounter() {
        count = 0;
        counting = true;
    }
    ~AllocationCounter() {
        counting = false;
    }
    int allocations() const {
        return count;
    }

  private:
    // The hooks are plain function pointers and can't carry an object, so the state is static.
    // Being thread-local, it leaves out what worker threads allocate meanwhile.
    static inline thread_local bool counting = false;
    static inline thread_local int count = 0;
};

// Manual engine ---------------------------------------------------------------

class DispatchTest : public LYTestFixture {
  protected:
    // Uptime relative to the start of the test.
    QString at() const { return QString::number(LYUptime() - LYManualDispatch::kStartUptime); }

    QStringList log;
};

TEST_F(DispatchTest, TurnRunsWhatWasQueuedAtItsStartAndDefersTheRest) {
    LYMainAsync([&] {
        log << "a";
        LYMainAsync([&] { log << "c"; });
    });
    LYMainAsync([&] { log << "b"; });
    // The turn returns 2: "c" was queued while the turn was running and has to wait for the next
    // one. Without that rule, work that keeps posting itself would hold a turn forever.
    EXPECT_EQ(dispatch().runMainTurn(), 2);
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    EXPECT_EQ(dispatch().runUntilIdle(), 1);
    EXPECT_EQ(log, (QStringList{"a", "b", "c"}));
    // Turns alone take no virtual time.
    EXPECT_EQ(LYUptime(), LYManualDispatch::kStartUptime);
}

TEST_F(DispatchTest, AdvanceRunsDueWorkAtItsTimeInOrderWithTurnsBetween) {
    LYMainAfter(2, [&] { log << "after2@" + at(); });
    LYMainAfter(1, [&] {
        log << "after1@" + at();
        LYMainAsync([&] { log << "post@" + at(); });
    });
    auto timer = LYTimer::scheduled(1, true, [&] { log << "timer@" + at(); });
    // A negative delay counts as due now, hence "past@0" and not a time before the start.
    LYMainAfter(-5, [&] { log << "past@" + at(); });
    const double wall = LYWallTime();

    // At 1, after1 was queued before the timer and goes first, and its post waits until the timer
    // has fired too. At 2, after2 is ahead of the timer for the same reason.
    dispatch().advance(3.5);

    // Equal times run in the order queued; work posted by a firing runs before
    // the next due item.
    EXPECT_EQ(log,
              (QStringList{"past@0", "after1@1", "timer@1", "post@1", "after2@2", "timer@2", "timer@3"}));
    // Time moves on to the full 3.5, though the last firing was at 3; the repeating timer is then
    // due at 4.
    EXPECT_EQ(LYUptime(), LYManualDispatch::kStartUptime + 3.5);
    EXPECT_EQ(LYWallTime(), wall + 3.5);
    EXPECT_EQ(dispatch().nextFireDate(), LYManualDispatch::kStartUptime + 4);
    EXPECT_EQ(dispatch().timerCount(), 1);
}

TEST_F(DispatchTest, WallClockJumpsAlone) {
    const double wall = LYWallTime();
    dispatch().advanceWall(-3600);
    EXPECT_EQ(LYWallTime(), wall - 3600);
    // Uptime stays put when the wall clock is set back, so delays measured on it are not
    // disturbed.
    EXPECT_EQ(LYUptime(), LYManualDispatch::kStartUptime);
}

TEST_F(DispatchTest, TimerInvalidationStopsItAndReleasesItsFunction) {
    // The timer's function takes a copy of this pointer, so the use count shows whether the
    // function still exists.
    auto held = std::make_shared<int>(0);
    std::shared_ptr<LYTimer> timer;
    int fired = 0;
    // The variable timer is captured by reference. A captured copy would have the timer own itself
    // through its function.
    timer = LYTimer::scheduled(1, true, [&, held] {
        if (++fired == 3)
            timer->invalidate(); // from inside its own firing
    });
    EXPECT_EQ(held.use_count(), 2);
    dispatch().advance(10);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
    // The test still holds the timer, yet the function and its captures are gone: invalidating
    // releases them without waiting for the timer's destruction.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(dispatch().timerCount(), 0);
    EXPECT_EQ(dispatch().nextFireDate(), std::nullopt);

    auto outside = LYTimer::scheduled(1, true, [&] { ++fired; });
    outside->invalidate();
    outside->setFireDate(LYUptime()); // ignored once invalid
    dispatch().advance(5);
    EXPECT_EQ(fired, 3);
}

TEST_F(DispatchTest, OneShotTimerIsValidWhileFiringOnly) {
    std::shared_ptr<LYTimer> timer;
    bool validInside = false;
    // A single-shot timer still counts as valid inside its function and becomes invalid once that
    // returns.
    timer = LYTimer::scheduled(0.5, false, [&] { validInside = timer->isValid(); });
    dispatch().advance(0.5);
    EXPECT_TRUE(validInside);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(dispatch().timerCount(), 0);
}

TEST_F(DispatchTest, SetFireDateMovesTheNextFiring) {
    QStringList fired;
    std::shared_ptr<LYTimer> pushed;
    pushed = LYTimer::scheduled(1, true, [&] {
        // The first firing at 1 moves the next from 2 to 6; after that the interval of 1 applies
        // again, giving 7, 8 and so on.
        fired << "pushed@" + at();
        if (fired.size() == 1)
            pushed->setFireDate(LYUptime() + 5); // replaces the interval step once
    });
    auto early = LYTimer::scheduled(
        10, true, [&] { fired << "early@" + at(); }, 0.15);
    // Moves the first firing from 10 to 2. The interval then counts from there, so the next is at
    // 12. Both timers are due at 12, and early goes first: its firing was set back at 2, the
    // other's at 11.
    early->setFireDate(LYManualDispatch::kStartUptime + 2);

    dispatch().advance(12.5);

    EXPECT_EQ(fired, (QStringList{"pushed@1", "early@2", "pushed@6", "pushed@7", "pushed@8", "pushed@9",
                                  "pushed@10", "pushed@11", "early@12", "pushed@12"}));
    // Tolerance is recorded; the manual engine fires at the fire date itself.
    EXPECT_EQ(early->tolerance(), 0.15);
    EXPECT_EQ(early->interval(), 10);
}

TEST_F(DispatchTest, RepeatingTimerSkipsFiringsMissedWhileMainWasBusy) {
    LYSerialQueue queue("local.lanye.test");
    int fired = 0;
    auto timer = LYTimer::scheduled(1, true, [&] { ++fired; });
    // The sleep moves virtual time to 3.5 without a main turn, so the firings at 1, 2 and 3 are
    // all overdue together.
    queue.async([] { LYQueueSleep(3.5); });
    dispatch().drain("local.lanye.test");
    EXPECT_EQ(fired, 0); // no main turn during the sleep
    dispatch().runMainTurn();
    // The overdue firings collapse into one, and the next keeps to the original grid: 4, not 3.5 +
    // 1.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireDate(), LYManualDispatch::kStartUptime + 4);
}

TEST_F(DispatchTest, QueueBlockedForTwoSecondsDelaysMainWorkToTheNextTurn) {
    LYSerialQueue queue("local.lanye.operations");
    LYMainAfter(1, [&] { log << "after@" + at(); });
    const double wall = LYWallTime();
    queue.async([&] {
        log << "work@" + at();
        LYQueueSleep(2);
        LYMainAsync([&] { log << "result@" + at(); });
        log << "slept@" + at();
    });
    EXPECT_EQ(dispatch().pendingCount("local.lanye.operations"), 1);

    // drain runs the queue's work but no main work, so the after due at 1 is missing from the log
    // here and shows up at 2.
    EXPECT_EQ(dispatch().drain("local.lanye.operations"), 1);
    EXPECT_EQ(log, (QStringList{"work@0", "slept@2"}));
    EXPECT_EQ(LYWallTime(), wall + 2);

    // The after fell due during the sleep, before the result was posted.
    dispatch().runUntilIdle();
    EXPECT_EQ(log, (QStringList{"work@0", "slept@2", "after@2", "result@2"}));
}

TEST_F(DispatchTest, DrainRunsOnlyThatLabelInOrderOffMain) {
    // Two queue objects may share a label. drain and pendingCount go by the label and cover both.
    LYSerialQueue first("local.lanye.a"), second("local.lanye.a"), other("local.lanye.b");
    first.async([&] {
        log << QString("first main=%1 current=%2").arg(LYIsMainThread()).arg(first.isCurrent());
        first.async([&] { log << "queued meanwhile"; });
    });
    second.async([&] { log << "second"; });
    other.async([&] { log << "other"; });
    EXPECT_TRUE(LYIsMainThread());

    // Three items, as the one queued during the drain counts too. It runs ahead of "second"
    // because it belongs to the first queue, which is emptied before the next.
    EXPECT_EQ(dispatch().drain("local.lanye.a"), 3);
    EXPECT_EQ(log, (QStringList{"first main=0 current=1", "queued meanwhile", "second"}));
    EXPECT_TRUE(LYIsMainThread());
    EXPECT_EQ(dispatch().pendingCount("local.lanye.a"), 0);
    EXPECT_EQ(dispatch().pendingCount("local.lanye.b"), 1);
}

TEST_F(DispatchTest, MainSyncRunsInlineOnMainAndAsMainFromAQueue) {
    bool inlineOnMain = false;
    EXPECT_TRUE(LYMainSync([&] { inlineOnMain = LYIsMainThread(); }));
    EXPECT_TRUE(inlineOnMain);

    LYSerialQueue queue("local.lanye.operations");
    queue.async([&] {
        // During the hop the code counts as main, and as the queue again once the hop returns. The
        // result says whether the function ran, so callers can tell a refused hop from a finished
        // one.
        const bool ran = LYMainSync([&] { log << QString("hop main=%1").arg(LYIsMainThread()); });
        log << QString("back main=%1 ran=%2").arg(LYIsMainThread()).arg(ran);
    });
    dispatch().drain("local.lanye.operations");
    EXPECT_EQ(log, (QStringList{"hop main=1", "back main=0 ran=1"}));
}

TEST_F(DispatchTest, MainSyncFromAQueueAnswersFalseAfterShutdown) {
    LYSerialQueue queue("local.lanye.operations");
    // answered starts as true, so the false expected below must come from LYMainSync itself.
    bool ran = false, answered = true;
    queue.async([&] { answered = LYMainSync([&] { ran = true; }); });
    LYDispatchShutdown();
    dispatch().drain("local.lanye.operations");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(LYMainSync([&] { ran = true; })); // main itself still runs inline
    EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, SyncRunsEarlierWorkFirstThenInlineAsTheQueue) {
    LYSerialQueue queue("local.lanye.window-gesture-contacts");
    queue.async([&] { log << "earlier"; });
    // sync from main first runs what the queue already holds, then the function under the queue's
    // identity. A sync from inside the same queue runs in place, as waiting for itself would never
    // end.
    queue.sync([&] {
        log << QString("sync main=%1 current=%2").arg(LYIsMainThread()).arg(queue.isCurrent());
        queue.sync([&] { log << "nested inline"; });
    });
    EXPECT_EQ(log, (QStringList{"earlier", "sync main=0 current=1", "nested inline"}));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(LYIsMainThread());
}

TEST_F(DispatchTest, DestroyedQueueDropsItsWork) {
    bool ran = false;
    {
        LYSerialQueue queue("local.lanye.test");
        queue.async([&] { ran = true; });
    }
    // The label remains usable but finds nothing: pending work went with the queue, so its
    // captured references can't be used after their scope.
    EXPECT_EQ(dispatch().drain("local.lanye.test"), 0);
    EXPECT_FALSE(ran);
}

TEST_F(DispatchTest, GlobalWorkRunsOffMainWhenDueAndLateWorkWaitsForItsTime) {
    LYGlobalAfter(2, [&] { log << QString("late main=%1 @%2").arg(LYIsMainThread()).arg(at()); });
    LYGlobalAsync([&] {
        log << QString("now main=%1 @%2").arg(LYIsMainThread()).arg(at());
        LYMainAsync([&] { log << "posted to main"; });
    });
    EXPECT_EQ(dispatch().globalCount(), 2);
    // One turn runs the global work that is due and then the main work it posted; the item due at
    // 2 stays counted.
    dispatch().runMainTurn();
    EXPECT_EQ(log, (QStringList{"now main=0 @0", "posted to main"}));
    dispatch().advance(3);
    EXPECT_EQ(log, (QStringList{"now main=0 @0", "posted to main", "late main=0 @2"}));
    EXPECT_EQ(dispatch().globalCount(), 0);
}

// A queue waiting on a semaphore or group consumes its virtual time and runs
// the global work that falls due meanwhile; main waits for its next turn.
TEST_F(DispatchTest, WaitsEndWhenGlobalWorkSignalsInTimeAndTimeOutOtherwise) {
    LYSerialQueue queue("local.lanye.test");
    LYSemaphore answered(0);
    LYGroup group;
    LYMainAfter(0.5, [&] { log << "main@" + at(); });
    // Traced in virtual time: the signal at 0.8 comes within 1.2, so the first wait ends at 0.8.
    // The next signal is set for 5.8, so the second wait gives up at 0.8 + 1.2 = 2. The group is
    // left at 2.1 and 2.3 and its wait ends with the second; an empty group doesn't wait at all.
    queue.async([&] {
        LYGlobalAfter(0.8, [&] { answered.signal(); });
        log << QString("signalled in time %1 @%2").arg(answered.wait(1.2)).arg(at());
        LYGlobalAfter(5, [&] { answered.signal(); });
        log << QString("late %1 @%2").arg(answered.wait(1.2)).arg(at());
        group.enter();
        group.enter();
        LYGlobalAfter(0.1, [&] { group.leave(); });
        LYGlobalAfter(0.3, [&] { group.leave(); });
        log << QString("group %1 @%2").arg(group.wait(1.2)).arg(at());
        log << QString("empty group %1 @%2").arg(group.wait(1.2)).arg(at());
    });
    dispatch().drain("local.lanye.test");
    EXPECT_EQ(log,
              (QStringList{"signalled in time 1 @0.8", "late 0 @2", "group 1 @2.3", "empty group 1 @2.3"}));

    // The late signal still counts once it comes.
    dispatch().advance(5);
    EXPECT_TRUE(answered.tryTake());
    EXPECT_FALSE(answered.tryTake());
    EXPECT_EQ(log.last(), "main@2.3"); // due at 0.5, ran at the first turn after the wait
}

// A slot runs where an after or a post made at the same moment would, and
// takes a new place each time it is armed.
TEST_F(DispatchTest, SlotRunsInTheOrderOfWorkQueuedAtTheSameMomentAndMovesWhenArmedAgain) {
    LYMainSlot later([&] { log << "slot after@" + at(); });
    LYMainSlot soon([&] { log << "slot post@" + at(); });
    LYMainAfter(1, [&] { log << "after a@" + at(); });
    // Armed between the two afters for the same moment, and so expected between them in the log.
    later.armAfter(1);
    LYMainAfter(1, [&] { log << "after b@" + at(); });
    LYMainAsync([&] { log << "post a@" + at(); });
    soon.armAsync();
    LYMainAsync([&] { log << "post b@" + at(); });
    soon.armAsync(); // behind post b now
    EXPECT_TRUE(later.isArmed());
    EXPECT_EQ(dispatch().nextFireDate(), LYManualDispatch::kStartUptime + 1); // the slot's, posts aside

    dispatch().advance(2);
    EXPECT_EQ(log,
              (QStringList{"post a@0", "post b@0", "slot post@0", "after a@1", "slot after@1", "after b@1"}));
    EXPECT_FALSE(later.isArmed());
    EXPECT_FALSE(soon.isArmed());

    log.clear();
    // The clock stands at 2 here, so the second deadline is 2 + 3 = 5 and the replaced one would
    // have been 3.
    later.armAfter(1);
    later.armAfter(3); // moves the deadline: runs once, at the later time
    soon.armAsync();
    soon.cancel();
    EXPECT_FALSE(soon.isArmed());
    soon.cancel(); // harmless when not armed
    dispatch().advance(5);
    EXPECT_EQ(log, (QStringList{"slot after@5"}));
    EXPECT_EQ(dispatch().nextFireDate(), std::nullopt);
}

TEST_F(DispatchTest, SlotArmedFromItsOwnFunctionRunsAgainOnALaterTurn) {
    std::unique_ptr<LYMainSlot> again, tick;
    // The slots are held by pointer, captured by reference, so that each function can reach the
    // slot it belongs to.
    again = std::make_unique<LYMainSlot>([&] {
        log << "again";
        if (log.size() < 3)
            again->armAsync();
    });
    tick = std::make_unique<LYMainSlot>([&] {
        log << "tick@" + at();
        if (log.filter("tick").size() < 2)
            tick->armAfter(1);
    });
    again->armAsync();
    // The slot is already disarmed when its function runs, so it can be armed again there; the new
    // run waits for the next turn, which is why this turn counts 1.
    EXPECT_EQ(dispatch().runMainTurn(), 1);
    EXPECT_TRUE(again->isArmed());
    dispatch().runUntilIdle();
    tick->armAfter(1);
    dispatch().advance(5);
    EXPECT_EQ(log, (QStringList{"again", "again", "again", "tick@1", "tick@2"}));
}

// The slot never calls into an owner that is gone: destroyed while armed,
// destroyed by its own function, or left behind by its engine.
TEST_F(DispatchTest, DestroyedSlotNeverRunsAndMayBeDestroyedByItsOwnFunction) {
    auto armed = std::make_unique<LYMainSlot>([&] { log << "destroyed slot ran"; });
    armed->armAsync();
    auto timed = std::make_unique<LYMainSlot>([&] { log << "destroyed slot ran"; });
    timed->armAfter(1);
    // Both kinds of arming are pending at this point, and destroying the slot has to withdraw
    // each.
    armed.reset();
    timed.reset();
    std::unique_ptr<LYMainSlot> self;
    self = std::make_unique<LYMainSlot>([&] {
        log << "ran and destroyed itself";
        self.reset(); // its last step: the captures go with it
    });
    self->armAsync();
    dispatch().advance(2);
    EXPECT_EQ(log, QStringList{"ran and destroyed itself"});

    std::unique_ptr<LYMainSlot> orphan;
    {
        LYManualDispatch engine;
        orphan = std::make_unique<LYMainSlot>([&] { log << "ran after its engine"; });
        orphan->armAfter(1);
    }
    // Puts the fixture's engine back in place, so that the calls below reach it after the inner
    // engine is gone.
    LYDispatchEngine::install(&dispatch());
    EXPECT_FALSE(orphan->isArmed());
    orphan->armAsync(); // stays with its engine, which is gone
    dispatch().advance(2);
    orphan.reset();
    EXPECT_EQ(log, QStringList{"ran and destroyed itself"});
}

// The tap callback arms slots on every chord; once made, a slot costs no
// allocation however often it is armed, moved, cancelled or run.
TEST_F(DispatchTest, ArmingASlotAllocatesNothing) {
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are counted under AddressSanitizer only";
    int ran = 0;
    LYMainSlot soon([&] { ++ran; });
    LYMainSlot later([&] { ++ran; });
    // Made after the slots, since building them may allocate; what follows is what has to be free
    // of allocations.
    AllocationCounter counter;
    for (int round = 0; round < 100; ++round) {
        later.armAfter(0.5);
        soon.armAsync();
        soon.armAsync();
        later.armAfter(0.2);
        // In each round both slots run once here: soon was armed twice but holds a single place,
        // and later was moved from 0.5 to 0.2, within the 0.3. The last arming is cancelled, so
        // 100 rounds give 200 runs.
        dispatch().advance(0.3);
        later.armAfter(1);
        later.cancel();
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(ran, 200);
}

TEST_F(DispatchTest, FixtureGivesATemporaryHome) {
    EXPECT_EQ(qgetenv("HOME"), home().toUtf8());
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), (home() + "/.local/share").toUtf8());
    EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), (home() + "/.config").toUtf8());
    EXPECT_EQ(&LYDispatchEngine::current(), &dispatch());
}

// Qt engine, real threads -----------------------------------------------------

class QtDispatchTest : public ::testing::Test {
  protected:
    QtDispatchTest() { LYDispatchEngine::install(&engine); }
    // Runs before the engine member is destroyed, so the dispatch functions aren't left pointing
    // at a dead engine.
    ~QtDispatchTest() override { LYDispatchEngine::install(nullptr); }

    // Serves main until done() holds; the bound only catches a hang.
    static bool serveUntil(const std::function<bool()> &done) {
        // The condition is looked at between event passes, and each pass sleeps until an event
        // comes. A worker that merely changes a variable doesn't wake it; something must be posted
        // to main. The hang timer also provides such an event, so the loop can end when nothing
        // else arrives.
        QEventLoop loop;
        QTimer hang;
        hang.setSingleShot(true);
        hang.start(10000);
        while (!done() && hang.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    LYQtDispatch engine;
};

TEST_F(QtDispatchTest, WorkerHopIsServedByTheEventLoop) {
    LYSerialQueue queue("local.lanye.operations");
    std::atomic<bool> finished = false;
    bool workerOnMain = true, current = false, hopOnMain = false, answered = false;
    queue.async([&] {
        workerOnMain = LYIsMainThread();
        current = queue.isCurrent();
        // Blocks the worker until the loop on main has run the function.
        answered = LYMainSync([&] { hopOnMain = LYIsMainThread(); });
        // Sets the flag on main rather than on the worker: the post wakes the event loop, which
        // then sees the condition met.
        LYMainAsync([&] { finished = true; });
    });
    ASSERT_TRUE(serveUntil([&] { return finished.load(); }));
    EXPECT_FALSE(workerOnMain);
    EXPECT_TRUE(current);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(hopOnMain);
    EXPECT_TRUE(LYIsMainThread());
}

TEST_F(QtDispatchTest, WaitingHopAnswersFalseAtShutdownWithoutDeadlock) {
    std::atomic<bool> ran = false;
    std::promise<bool> answer;
    std::future<bool> answered = answer.get_future();
    LYSerialQueue queue("local.lanye.operations");
    queue.async([&] { answer.set_value(LYMainSync([&] { ran = true; })); });
    // Main serves no events while it spins, so the hop can't run and is known to be waiting when
    // shutdown comes.
    while (engine.waitingHops() == 0)
        std::this_thread::yield();

    // Has to release the waiting worker itself, as main isn't in its event loop to do so.
    LYDispatchShutdown();
    const bool released = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!released)
        serveUntil([&] { return ran.load(); }); // let the worker go before failing
    ASSERT_TRUE(released);
    EXPECT_FALSE(answered.get());
    QCoreApplication::processEvents(); // the hop's posted event stays unrun
    EXPECT_FALSE(ran);

    // Later hops answer at once.
    std::promise<bool> laterAnswer;
    queue.async([&] { laterAnswer.set_value(LYMainSync([&] { ran = true; })); });
    // Main blocks here without serving events, so this returns only because the hop is refused
    // without needing main.
    EXPECT_FALSE(laterAnswer.get_future().get());
    EXPECT_FALSE(ran);
}

TEST_F(QtDispatchTest, AftersAndTimersFireInOrderAlsoInsideANestedLoop) {
    QStringList seen;
    int ticks = 0;
    const double start = LYUptime();
    double afterLate = 0;
    std::shared_ptr<LYTimer> timer = LYTimer::scheduled(0.005, true, [&] {
        if (++ticks == 3)
            timer->invalidate();
    });
    LYMainAfter(0.04, [&] {
        seen << "later";
        afterLate = LYUptime() - start;
    });
    // Fires at 0.01 and stays in its nested loop until the after due at 0.04 and the third tick
    // have run there. That is why "later" comes before "nested done".
    LYMainAfter(0.01, [&] {
        seen << "sooner";
        // A modal loop inside a callback still serves timers and afters.
        serveUntil([&] { return seen.size() == 2 && ticks == 3; });
        seen << "nested done";
    });
    ASSERT_TRUE(serveUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{"sooner", "later", "nested done"}));
    EXPECT_EQ(ticks, 3);
    EXPECT_GE(afterLate, 0.04);
}

// Timers share one wake-up: while one timer's function runs a modal loop,
// the others still fire, those woken with it as well as later ones.
TEST_F(QtDispatchTest, TimersFireWhileAnotherTimersFunctionRunsAModalLoop) {
    int ticks = 0;
    bool sameWakeUp = false, modalDone = false;
    std::shared_ptr<LYTimer> ticker = LYTimer::scheduled(0.005, true, [&] {
        if (++ticks == 3)
            ticker->invalidate();
    });
    std::shared_ptr<LYTimer> partner;
    // modal and partner are due at the same time. The inner loop ends early only if partner fires
    // while modal's function is still running, so one timer's function must not hold back the rest
    // of its wake-up.
    std::shared_ptr<LYTimer> modal = LYTimer::scheduled(0.01, false, [&] {
        serveUntil([&] { return ticks == 3 && sameWakeUp; });
        // Set even if the inner wait gave up, so the checks after the loop are what show whether
        // the other timers fired.
        modalDone = true;
    });
    partner = LYTimer::scheduled(
        0.01, false, [&] { sameWakeUp = true; }, 0.05);
    ASSERT_TRUE(serveUntil([&] { return modalDone; }));
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(sameWakeUp);
}

// Under the real event loop a slot armed to run soon keeps its place among
// the posts, a delayed one fires once at its last deadline, never early; a
// destroyed one never runs, and arming allocates nothing here either.
TEST_F(QtDispatchTest, SlotsKeepTheirPlaceAmongPostsFireOnTimeAndArmWithoutAllocating) {
    QStringList seen;
    const double start = LYUptime();
    double firedAt = 0;
    std::unique_ptr<LYMainSlot> later;
    later = std::make_unique<LYMainSlot>([&] {
        seen << "slot after";
        firedAt = LYUptime() - start;
        later.reset(); // by its own function
    });
    LYMainSlot soon([&] { seen << "slot post"; });
    auto destroyed = std::make_unique<LYMainSlot>([&] { seen << "destroyed slot ran"; });
    later->armAfter(0.01);
    // Replaces the 0.01 deadline. A run at the old one would show as firedAt below 0.03.
    later->armAfter(0.03);
    LYMainAsync([&] { seen << "post a"; });
    soon.armAsync();
    LYMainAsync([&] { seen << "post b"; });
    // Armed both ways before it is destroyed, so that a leftover timer or a leftover posted event
    // would each be noticed.
    destroyed->armAfter(0);
    destroyed->armAsync();
    destroyed.reset();
    ASSERT_TRUE(serveUntil([&] { return seen.size() == 4; }));
    // One more pass gives a stray event of the destroyed slot the chance to show in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QStringList{"post a", "slot post", "post b", "slot after"}));
    EXPECT_GE(firedAt, 0.03);

    // Returns instead of skipping, because the ordering checks above have already counted.
    if (!AllocationCounter::available())
        return;
    int ran = 0;
    LYMainSlot counted([&] { ++ran; });
    counted.armAfter(10); // its timer is made here,
    counted.armAsync();   // and the first event's storage
    // Lets the first run finish before counting starts, so the one-time storage is left out of the
    // count.
    ASSERT_TRUE(serveUntil([&] { return ran == 1; }));
    {
        AllocationCounter counter;
        // No events are served during these rounds, so nothing runs and the count covers arming,
        // moving and cancelling alone.
        for (int round = 0; round < 50; ++round) {
            counted.armAsync();
            counted.armAfter(10);
            counted.armAsync();
            counted.cancel();
        }
        // The last arming is counted too, but its run is awaited outside the block, where the
        // event loop's own allocations don't matter. It brings ran from 1 to 2.
        counted.armAfter(0);
        EXPECT_EQ(counter.allocations(), 0);
    }
    ASSERT_TRUE(serveUntil([&] { return ran == 2; }));
}

TEST_F(QtDispatchTest, GlobalWorkWakesAWaitingQueueAndAWaitWithoutAnswerTimesOut) {
    LYSerialQueue queue("local.lanye.test");
    LYSemaphore answered(0);
    LYGroup group;
    std::promise<std::pair<bool, bool>> results;
    queue.async([&] {
        group.enter();
        LYGlobalAsync([&] {
            answered.signal();
            group.leave();
        });
        // Ten seconds is a bound against a hang; the global work normally answers at once. The
        // group is waited for only if the semaphore was signalled.
        const bool signalled = answered.wait(10) && group.wait(10);
        group.enter(); // never left
        // With one enter outstanding the short wait must end by its timeout and answer false.
        results.set_value({signalled, group.wait(0.02)});
    });
    auto future = results.get_future();
    // Main may block here because neither the queue nor the global work needs it. Twenty seconds
    // covers both ten-second waits.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(future.get(), std::pair(true, false));
}

TEST_F(QtDispatchTest, DestroyingAQueueWaitsForItsRunningItem) {
    // Makes sure the item is already running when the queue is destroyed, so the test is about
    // running work and not about work still pending.
    std::latch started(1);
    std::atomic<bool> finished = false;
    {
        LYSerialQueue queue("local.lanye.test");
        queue.async([&] {
            started.count_down();
            // Keeps the item busy while the destructor starts. A destructor that didn't wait would
            // most likely return with finished still false.
            LYQueueSleep(0.02);
            finished = true;
        });
        started.wait();
    }
    EXPECT_TRUE(finished);
}

} // namespace
