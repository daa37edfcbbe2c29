#include "base/LYQtMainSlot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Qt deletes a posted event once it is delivered or dropped, and a slot armed
// again from its own function posts its next event before Qt deleted the one
// being delivered; so the events' storage comes from a pool of blocks instead
// of the slot. The pool grows to the most events in flight at once (one per
// armed slot, plus one being delivered) and keeps them for the process.
// Main thread only: events posted to main are delivered and deleted there.
class SlotEvent final : public QEvent {
  public:
    SlotEvent() : QEvent(eventType()) {}

    static QEvent::Type eventType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    static void *operator new(std::size_t) {
        std::vector<void *> &blocks = freeBlocks();
        if (blocks.empty())
            return ::operator new(kBlockSize);
        void *block = blocks.back();
        blocks.pop_back();
        return block;
    }

    static void operator delete(void *block) noexcept { freeBlocks().push_back(block); }

    static constexpr std::size_t kBlockSize = 64;

  private:
    // Reachable for the whole process, so that kept blocks are no leak.
    static std::vector<void *> &freeBlocks() {
        static auto *blocks = [] {
            auto *made = new std::vector<void *>;
            made->reserve(16);
            return made;
        }();
        return *blocks;
    }
};

static_assert(sizeof(SlotEvent) <= SlotEvent::kBlockSize);

timespec monotonicAfter(double seconds) {
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    // Rounded up to whole nanoseconds: never before the due uptime.
    const auto nanoseconds = static_cast<long long>(std::ceil(std::max(seconds, 0.0) * 1e9));
    due.tv_sec += time_t(nanoseconds / 1'000'000'000);
    due.tv_nsec += long(nanoseconds % 1'000'000'000);
    if (due.tv_nsec >= 1'000'000'000) {
        ++due.tv_sec;
        due.tv_nsec -= 1'000'000'000;
    }
    return due;
}

} // namespace

LYQtMainSlot::LYQtMainSlot(LYBlock fn) : Impl(std::move(fn)) {}

LYQtMainSlot::~LYQtMainSlot() {
    cancel();
    timerNotifier_.reset();
    if (timerFd_ >= 0)
        close(timerFd_);
}

// Made at the first delayed arming: a slot only ever posted needs no timer,
// and a notifier needs the application's event loop, which a command-line
// run that makes the features without arming them has not got.
bool LYQtMainSlot::makeTimer() {
    if (timerNotifier_)
        return true;
    if (!QCoreApplication::instance())
        return false;
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0)
        qFatal("LYMainSlot: no timerfd");
    timerNotifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
    QObject::connect(timerNotifier_.get(), &QSocketNotifier::activated, this, [this] { timerReadable(); });
    return true;
}

// The monotonic clock is the one LYUptime() reads (steady_clock), and an
// absolute timerfd never expires before its time: no early firing to re-arm.
void LYQtMainSlot::armAfter(double seconds) {
    cancel();
    if (!makeTimer()) {
        qWarning("LYMainSlot armed without an application object: nothing runs it");
        return;
    }
    const itimerspec when{{0, 0}, monotonicAfter(seconds)};
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
    timerArmed_ = true;
}

void LYQtMainSlot::armAsync() {
    cancel();
    if (!QCoreApplication::instance()) {
        qWarning("LYMainSlot armed without an application object: nothing runs it");
        return;
    }
    posted_ = new SlotEvent;
    QCoreApplication::postEvent(this, posted_);
}

void LYQtMainSlot::cancel() {
    if (posted_) {
        QCoreApplication::removePostedEvents(this, SlotEvent::eventType());
        posted_ = nullptr;
    }
    if (timerArmed_) {
        // Disarming also clears an expiry not read yet.
        const itimerspec never{};
        timerfd_settime(timerFd_, 0, &never, nullptr);
        timerArmed_ = false;
    }
}

void LYQtMainSlot::customEvent(QEvent *event) {
    if (event != posted_)
        return;
    posted_ = nullptr;
    fn(); // may destroy this slot
}

void LYQtMainSlot::timerReadable() {
    quint64 expirations = 0;
    // Nothing to read: cancelled or moved after the loop saw it readable.
    if (read(timerFd_, &expirations, sizeof expirations) != sizeof expirations)
        return;
    timerArmed_ = false;
    fn(); // may destroy this slot
}
