#include "base/LYQtDispatch.h"

#include "base/LYQtMainSlot.h"
#include "base/LYTimerBase.h"
#include "base/LYTimerCoalescer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Whole milliseconds until due, rounded up so that a Qt timer never fires
// before due; capped so that far dates re-arm instead of overflowing.
int millisecondsUntil(double due) {
    const double ms = std::ceil((due - LYQtDispatch::steadySeconds()) * 1000.0);
    return static_cast<int>(std::clamp(ms, 0.0, double(1 << 30)));
}

// Main thread only.
void startAfterTimer(double due, LYBlock fn) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(millisecondsUntil(due), Qt::PreciseTimer, app, [due, fn = std::move(fn)] {
        if (LYQtDispatch::steadySeconds() < due)
            startAfterTimer(due, fn);
        else
            fn();
    });
}

// Qt hands a posted event over to main under locks of its own, which
// ThreadSanitizer cannot see (Qt is not built with it); these two tell it that
// making the event happens before main delivers or deletes it.
void handedOver(void *event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#else
    Q_UNUSED(event);
#endif
}

void takenOver(void *event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#else
    Q_UNUSED(event);
#endif
}

class MainEvent final : public QEvent {
  public:
    explicit MainEvent(LYBlock fn) : QEvent(eventType()), fn(std::move(fn)) { handedOver(this); }
    ~MainEvent() override { takenOver(this); }

    static QEvent::Type eventType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    const LYBlock fn;
};

class MainReceiver final : public QObject {
  protected:
    void customEvent(QEvent *event) override {
        takenOver(event);
        if (event->type() == MainEvent::eventType())
            static_cast<MainEvent *>(event)->fn();
    }
};

} // namespace

// The engine's timers: queued in one coalescer, so that tolerant ones share
// wake-ups, and woken by one precise Qt timer on main; kept alive while armed.
struct LYQtDispatch::Timers {
    using Id = LYTimerCoalescer::Id;

    LYTimerCoalescer queue;
    std::map<Id, std::shared_ptr<LYTimerBase>> armed;
    std::unique_ptr<QTimer> wake; // made at the first arming, on main

    Id arm(std::shared_ptr<LYTimerBase> timer, double due, double tolerance) {
        const Id id = queue.add(due, tolerance);
        armed[id] = std::move(timer);
        rearm();
        return id;
    }

    void disarm(Id id) {
        queue.remove(id);
        armed.erase(id);
        rearm();
    }

    // Takes the due timers out first and arms the wake-up for the rest, so
    // that a timer whose function runs a modal loop leaves the others served.
    void fireDue();

    void rearm() {
        if (!wake) {
            wake = std::make_unique<QTimer>();
            wake->setSingleShot(true);
            wake->setTimerType(Qt::PreciseTimer);
            QObject::connect(wake.get(), &QTimer::timeout, wake.get(), [this] { fireDue(); });
        }
        if (const std::optional<double> at = queue.wakeTime())
            wake->start(millisecondsUntil(*at));
        else
            wake->stop();
    }
};

namespace {

class LYQtTimer final : public LYTimerBase {
  public:
    LYQtTimer(double interval, bool repeats, LYBlock fn, double tolerance,
              std::weak_ptr<LYQtDispatch::Timers> timers)
        : LYTimerBase(interval, repeats, std::move(fn), tolerance, LYQtDispatch::steadySeconds()),
          timers_(std::move(timers)) {}

    void start() { arm(); }

    // Its wake-up as `id` came, and the queue let it go; a timer disarmed or
    // armed again since then waits for its own.
    void woken(LYTimerCoalescer::Id id) {
        if (id_ != id)
            return;
        id_.reset();
        if (now() < fireDate())
            arm();
        else
            fire();
    }

  protected:
    double now() const override { return LYQtDispatch::steadySeconds(); }

    void arm() override {
        const auto timers = timers_.lock();
        if (!timers)
            return;
        if (id_)
            timers->disarm(*id_);
        id_ = timers->arm(shared_from_this(), fireDate(), tolerance());
    }

    void disarm() override {
        if (const auto timers = timers_.lock(); timers && id_)
            timers->disarm(*id_);
        id_.reset();
    }

  private:
    std::weak_ptr<LYQtDispatch::Timers> timers_;
    std::optional<LYTimerCoalescer::Id> id_;
};

} // namespace

void LYQtDispatch::Timers::fireDue() {
    std::vector<std::pair<Id, std::shared_ptr<LYTimerBase>>> due;
    for (const Id id : queue.takeDue(steadySeconds())) {
        const auto it = armed.find(id);
        due.emplace_back(id, std::move(it->second));
        armed.erase(it);
    }
    rearm();
    for (const auto &[id, timer] : due)
        static_cast<LYQtTimer &>(*timer).woken(id);
}

// LYMainSync hops from worker threads that main has not served yet.
struct LYQtDispatch::Hops {
    enum class State { Waiting, Running, Ran, Dropped };
    struct Hop {
        LYBlock fn;
        State state = State::Waiting;
    };

    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    std::set<Hop *> waiting;

    bool isStopped() {
        std::lock_guard lock(mutex);
        return stopped;
    }

    void stop() {
        std::lock_guard lock(mutex);
        stopped = true;
        for (Hop *hop : waiting)
            hop->state = State::Dropped;
        waiting.clear();
        changed.notify_all();
    }
};

namespace {

// Travels with a hop's posted event. Main runs the hop through it; when the
// event is destroyed unrun (its receiver went away with the posted events, or
// there was no application object to post to), the waiting worker is told that
// main will not serve it.
class HopTicket {
  public:
    HopTicket(std::shared_ptr<LYQtDispatch::Hops> hops, std::shared_ptr<LYQtDispatch::Hops::Hop> hop)
        : hops_(std::move(hops)), hop_(std::move(hop)) {}
    HopTicket(const HopTicket &) = delete;
    HopTicket &operator=(const HopTicket &) = delete;

    ~HopTicket() { finish(LYQtDispatch::Hops::State::Waiting, LYQtDispatch::Hops::State::Dropped); }

    void run() {
        {
            std::lock_guard lock(hops_->mutex);
            if (hop_->state != LYQtDispatch::Hops::State::Waiting)
                return;
            hop_->state = LYQtDispatch::Hops::State::Running;
            hops_->waiting.erase(hop_.get());
        }
        hop_->fn();
        finish(LYQtDispatch::Hops::State::Running, LYQtDispatch::Hops::State::Ran);
    }

  private:
    void finish(LYQtDispatch::Hops::State from, LYQtDispatch::Hops::State to) {
        std::lock_guard lock(hops_->mutex);
        if (hop_->state != from)
            return;
        hop_->state = to;
        hops_->waiting.erase(hop_.get());
        hops_->changed.notify_all();
    }

    std::shared_ptr<LYQtDispatch::Hops> hops_;
    std::shared_ptr<LYQtDispatch::Hops::Hop> hop_;
};

} // namespace

LYQtDispatch::LYQtDispatch()
    : global_(std::make_shared<QThreadPool>()), hops_(std::make_shared<Hops>()),
      queueThreads_(std::make_shared<LYQtSerialQueue::Threads>()), timers_(std::make_shared<Timers>()) {
    global_->setObjectName(QStringLiteral("local.lanye.global-utility"));
}

LYQtDispatch::~LYQtDispatch() {
    // Hops first: a thread still finishing work that waits for main is
    // answered at once.
    shutdown();
    queueThreads_->waitForNone();
    global_->clear();
    global_->waitForDone();
    // Drops the work still posted, on main where the receiver lives.
    receiver_.reset();
    // Disarmed here, on main, where their Qt timer lives.
    std::map<Timers::Id, std::shared_ptr<LYTimerBase>> armed;
    armed.swap(timers_->armed);
    for (const auto &[id, timer] : armed)
        timer->invalidate();
}

bool LYQtDispatch::onApplicationThread() {
    if (const QCoreApplication *app = QCoreApplication::instance())
        return app->thread() == QThread::currentThread();
    return gettid() == getpid();
}

double LYQtDispatch::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double LYQtDispatch::wallTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double LYQtDispatch::suspendAwareTime() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool LYQtDispatch::post(LYBlock fn) {
    const QCoreApplication *app = QCoreApplication::instance();
    std::lock_guard lock(receiverMutex_);
    if (!app)
        return false;
    if (!receiver_) {
        receiver_ = std::make_unique<MainReceiver>();
        receiver_->moveToThread(app->thread());
        QObject::connect(app, &QObject::destroyed, [hops = std::weak_ptr<Hops>(hops_)] {
            if (auto alive = hops.lock())
                alive->stop();
        });
    }
    QCoreApplication::postEvent(receiver_.get(), new MainEvent(std::move(fn)));
    return true;
}

void LYQtDispatch::mainAsync(LYBlock fn) {
    // Nothing would ever run it; after shutdown that is expected.
    if (!post(std::move(fn)) && !hops_->isStopped())
        qWarning("LYMainAsync without an application object: the work is dropped");
}

void LYQtDispatch::mainAfter(double seconds, LYBlock fn) {
    const double due = steadySeconds() + std::max(seconds, 0.0);
    if (isMainThread())
        startAfterTimer(due, std::move(fn));
    else
        mainAsync([due, fn = std::move(fn)] { startAfterTimer(due, fn); });
}

void LYQtDispatch::globalAsync(LYBlock fn) {
    global_->start(std::move(fn));
}

// Timed on main, then handed to the pool: only the simulated system's late
// answers use it.
void LYQtDispatch::globalAfter(double seconds, LYBlock fn) {
    mainAfter(seconds, [pool = std::weak_ptr<QThreadPool>(global_), fn = std::move(fn)] {
        if (const auto alive = pool.lock())
            alive->start(fn);
    });
}

bool LYQtDispatch::mainSync(LYBlock fn) {
    if (isMainThread()) {
        fn();
        return true;
    }
    const std::shared_ptr<Hops> hops = hops_;
    auto hop = std::make_shared<Hops::Hop>();
    hop->fn = std::move(fn);
    {
        std::lock_guard lock(hops->mutex);
        if (hops->stopped)
            return false;
        hops->waiting.insert(hop.get());
    }
    // Without an application object the ticket dies here and drops the hop.
    post([ticket = std::make_shared<HopTicket>(hops, hop)] { ticket->run(); });
    std::unique_lock lock(hops->mutex);
    hops->changed.wait(lock,
                       [&] { return hop->state == Hops::State::Ran || hop->state == Hops::State::Dropped; });
    return hop->state == Hops::State::Ran;
}

void LYQtDispatch::queueSleep(double seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool LYQtDispatch::waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
                             double seconds, const std::function<bool()> &ready) {
    return changed.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)), ready);
}

void LYQtDispatch::shutdown() {
    hops_->stop();
}

std::shared_ptr<LYTimer> LYQtDispatch::scheduleTimer(double interval, bool repeats, LYBlock fn,
                                                     double tolerance) {
    auto timer = std::make_shared<LYQtTimer>(interval, repeats, std::move(fn), tolerance, timers_);
    timer->start();
    return timer;
}

std::unique_ptr<LYSerialQueue::Impl> LYQtDispatch::makeQueue(const QString &label) {
    return std::make_unique<LYQtSerialQueue>(label, queueThreads_);
}

std::unique_ptr<LYMainSlot::Impl> LYQtDispatch::makeMainSlot(LYBlock fn) {
    return std::make_unique<LYQtMainSlot>(std::move(fn));
}

int LYQtDispatch::waitingHops() const {
    std::lock_guard lock(hops_->mutex);
    return int(hops_->waiting.size());
}
