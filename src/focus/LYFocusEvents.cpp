/*
 * Subscribes to window-server events and turns them into batched change reports on the main
 * thread. The C callback can arrive on any thread; it finds the one registered instance through a
 * process-wide weak pointer and adds the event to pending state guarded by lock_. The first event
 * of a batch schedules a drain on main, which empties that state and calls onChange unless only
 * the program's own windows were touched. start() must run on main and claims the registry before
 * it registers callbacks; stop() undoes both. A generation number makes drains scheduled before a
 * stop harmless.
 */
#include "focus/LYFocusEvents.h"

#include "base/Dispatch.h"
#include "base/LYAssertMain.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/WindowServerEvents.h"

#include <QVariantMap>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace {

// surface and semantic are passed on to onChange; space makes a batch count even when it names no
// foreign window.
struct FEKind {
    quint32 event;
    bool surface;
    bool space;
    bool semantic;
};

// Registered in this order, removed in this order.
constexpr std::array<FEKind, 11> kEvents{{
    {LYWindowEventCreated, true, false, true},
    {LYWindowEventMoved, false, false, false},
    {LYWindowEventResized, false, false, false},
    {LYWindowEventReordered, false, false, true},
    {LYWindowEventClosed, true, false, true},
    {LYWindowEventShown, true, false, true},
    {LYWindowEventHidden, true, false, true},
    {LYWindowEventJoinedSpace, true, false, true},
    {LYWindowEventLeftSpace, true, false, true},
    {LYSpaceEventChanged, true, true, true},
    {LYSpaceEventActiveChanged, true, true, true},
}};

// Null for an event outside the table. The pointer leads into a constant array and stays valid.
const FEKind *kindOf(quint32 event) {
    const auto found =
        std::find_if(kEvents.begin(), kEvents.end(), [event](const FEKind &k) { return k.event == event; });
    return found == kEvents.end() ? nullptr : &*found;
}

// These two events carry the window number further into the payload, and they prove that events
// arrive even when the number is missing.
bool isMembership(quint32 event) {
    return event == LYWindowEventJoinedSpace || event == LYWindowEventLeftSpace;
}

// The process-wide registry: the one instance that receives. The callback
// has no user data and always forwards here.
std::mutex &FERegistryLock() {
    static std::mutex lock;
    return lock;
}
// Weak, so that the registry does not keep an instance alive.
std::weak_ptr<LYFocusEvents> &FERegistryOwner() {
    static std::weak_ptr<LYFocusEvents> owner;
    return owner;
}

// Any thread.
void FECallback(quint32 eventNumber, const void *payload, std::size_t length) {
    if (!LYFocusEvents::isWatchedEvent(eventNumber))
        return;
    std::shared_ptr<LYFocusEvents> owner;
    {
        std::lock_guard guard(FERegistryLock());
        owner = FERegistryOwner().lock();
    }
    // Called after the registry lock is released. If this is the last reference, the destructor
    // runs stop(), which takes that lock again.
    if (owner)
        owner->received(eventNumber, LYFocusEvents::windowNumber(eventNumber, payload, length));
}

} // namespace

QList<quint32> LYFocusEvents::ownWindowNumbers() {
    QList<quint32> numbers;
    for (quint32 number : LYPlatform().ownWindows().windowNumbers())
        if (number > 0)
            numbers.append(number);
    return numbers;
}

std::shared_ptr<LYFocusEvents> LYFocusEvents::make() {
    FERegistryLock(); // made once, before any callback can need it
    return std::shared_ptr<LYFocusEvents>(new LYFocusEvents());
}

LYFocusEvents::~LYFocusEvents() {
    stop();
}

bool LYFocusEvents::isWatchedEvent(quint32 eventNumber) {
    return kindOf(eventNumber) != nullptr;
}

// Reads a little-endian 32-bit number at byte 8 for the membership events and at byte 0 for the
// others. A null or short payload gives 0, meaning no window: a joined-space event needs at least
// 12 bytes, a moved event 4.
quint32 LYFocusEvents::windowNumber(quint32 eventNumber, const void *payload, std::size_t length) {
    const std::size_t offset = isMembership(eventNumber) ? 8 : 0;
    if (!payload || length < offset + 4)
        return 0;
    return qFromLittleEndian<quint32>(static_cast<const uchar *>(payload) + offset);
}

// True if events are being watched on return, also when they already were. Any failure after the
// claim goes through stop(), which gives the registry up again.
bool LYFocusEvents::start() {
    LYAssertMain("Window subscriptions belong to main");
    if (active())
        return true;
    WindowServerEvents &server = LYPlatform().windowServerEvents();
    if (!server.available())
        return false;
    {
        std::lock_guard guard(FERegistryLock());
        const std::shared_ptr<LYFocusEvents> owner = FERegistryOwner().lock();
        // Only one live instance can receive; a second one is refused until the first stops or is
        // gone.
        if (owner && owner.get() != this)
            return false;
        FERegistryOwner() = weak_from_this();
    }
    const qint32 connection = server.mainConnection();
    {
        // Must come before the registration, since received() drops everything while active_ is
        // false.
        std::lock_guard guard(lock_);
        connection_ = connection;
        receiving_ = false;
        active_ = true;
        ++generation_;
    }
    for (const FEKind &kind : kEvents) {
        // Called without lock_, which received() needs on whatever thread an event arrives. If the
        // very first registration fails, registered_ is still false and stop() has nothing to
        // remove.
        if (server.registerNotifyProc(connection, FECallback, kind.event, nullptr) != 0) {
            stop();
            return false;
        }
        std::lock_guard guard(lock_);
        registered_ = true;
    }
    QList<quint32> windows;
    for (const QVariant &row : LYPlatform().windowServer().copyWindowList(LYWindowListScope::All, false)) {
        bool ok = false;
        const quint32 number = row.toMap().value(LYWindowNumberKey).toUInt(&ok);
        if (ok && number != 0)
            windows.append(number);
    }
    // With no usable window number the list is empty, and the start fails here.
    return watchWindowIDs(windows);
}

// Replaces the set of watched windows. An empty set or one above kWatchLimit ends the whole
// subscription, not just this request.
bool LYFocusEvents::watchWindowIDs(const QList<quint32> &windows) {
    if (!active())
        return false;
    QList<quint32> sorted = windows;
    // Sorted and without duplicates, so that equal sets compare equal: 7, 3, 7 becomes 3, 7 and
    // needs no new request if that is already watched.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty() || sorted.size() > kWatchLimit) {
        stop();
        return false;
    }
    qint32 connection = 0;
    {
        std::lock_guard guard(lock_);
        if (sorted == watched_)
            return true;
        connection = connection_;
    }
    const std::vector<quint32> buffer(sorted.begin(), sorted.end());
    if (LYPlatform().windowServerEvents().requestNotificationsForWindows(connection, buffer.data(),
                                                                         int(buffer.size())) != 0) {
        stop();
        return false;
    }
    std::lock_guard guard(lock_);
    watched_ = std::move(sorted);
    return true;
}

// Runs on the thread of the callback and only collects; the decisions are left to drain().
void LYFocusEvents::received(quint32 eventNumber, quint32 window) {
    const FEKind *kind = kindOf(eventNumber);
    if (!kind)
        return;
    std::unique_lock guard(lock_);
    if (!active_)
        return;
    ++notifications_;
    if (window != 0) {
        receiving_ = true;
        hasPendingEvents_ = true;
        // At the limit further numbers are dropped, but the flags below still record the event.
        if (pending_.size() < kPendingLimit)
            pending_.insert(window);
    } else {
        // An event without a window number proves a working stream only if it is a membership or
        // space event.
        receiving_ = receiving_ || isMembership(eventNumber) || kind->space;
        hasPendingEvents_ = true;
    }
    pendingSurface_ = pendingSurface_ || kind->surface;
    pendingSpace_ = pendingSpace_ || kind->space;
    pendingSemantic_ = pendingSemantic_ || kind->semantic;
    if (scheduled_)
        return;
    // One drain serves all events until it runs. The lock is released before dispatching, and the
    // weak pointer lets the instance go away in the meantime.
    scheduled_ = true;
    const quint64 generation = generation_;
    guard.unlock();
    LYMainAsync([weak = weak_from_this(), generation] {
        if (const std::shared_ptr<LYFocusEvents> self = weak.lock())
            self->drain(generation);
    });
}

void LYFocusEvents::drain(quint64 generation) {
    QSet<quint32> batch;
    bool surface = false, space = false, semantic = false;
    {
        std::lock_guard guard(lock_);
        // A drain scheduled in generation 4 finds 5 after a stop and 6 after a restart; it leaves
        // at once and does not touch the batch of the new run.
        if (!active_ || generation != generation_)
            return;
        // Numbers and flags are taken under one lock, so an event arriving from here on starts a
        // new batch with its own drain.
        batch.swap(pending_);
        surface = pendingSurface_, space = pendingSpace_, semantic = pendingSemantic_;
        pendingSurface_ = pendingSpace_ = pendingSemantic_ = scheduled_ = false;
        hasPendingEvents_ = false;
    }
    const QList<quint32> own = ownWindowNumbers();
    // With own window 12, a batch of 12 alone is dropped, while 12 and 15 is reported. An empty
    // batch has nothing foreign and passes only with the space flag.
    const bool foreign =
        std::any_of(batch.begin(), batch.end(), [&own](quint32 n) { return !own.contains(n); });
    if (!foreign && !space)
        return;
    ++batches_;
    // Outside the lock, so the handler may call stop() or watchWindowIDs(), which take it
    // themselves.
    if (onChange)
        onChange(surface, semantic);
}

// May be called repeatedly: a second call finds active_ false and removes no callbacks.
void LYFocusEvents::stop() {
    bool wasActive = false, registered = false;
    qint32 connection = 0;
    {
        // Going inactive comes first, so events that still arrive during the removal are ignored.
        // The new generation outdates a drain already under way to main.
        std::lock_guard guard(lock_);
        wasActive = active_;
        registered = registered_;
        connection = connection_;
        active_ = receiving_ = hasPendingEvents_ = false;
        ++generation_;
        pending_.clear();
        pendingSurface_ = pendingSpace_ = pendingSemantic_ = scheduled_ = false;
        watched_.clear();
    }
    {
        std::lock_guard guard(FERegistryLock());
        const std::shared_ptr<LYFocusEvents> owner = FERegistryOwner().lock();
        // Expired while this one goes away: clearing it is harmless.
        if (!owner || owner.get() == this)
            FERegistryOwner().reset();
    }
    if (wasActive && registered)
        for (const FEKind &kind : kEvents)
            LYPlatform().windowServerEvents().removeNotifyProc(connection, FECallback, kind.event, nullptr);
    std::lock_guard guard(lock_);
    registered_ = false;
}

bool LYFocusEvents::active() const {
    std::lock_guard guard(lock_);
    return active_;
}

// Stays true from the first convincing event until the next start or stop.
bool LYFocusEvents::receiving() const {
    std::lock_guard guard(lock_);
    return receiving_;
}

// True from the first event of a batch until its drain has taken it.
bool LYFocusEvents::hasPendingEvents() const {
    std::lock_guard guard(lock_);
    return hasPendingEvents_;
}

// Counts on across stop and start.
quint64 LYFocusEvents::notifications() const {
    std::lock_guard guard(lock_);
    return notifications_;
}

// A sorted copy, empty after a stop.
QList<quint32> LYFocusEvents::watched() const {
    std::lock_guard guard(lock_);
    return watched_;
}
