/*
 * Listens to the trackpads, recognises swipes in their contact frames and reports them to the
 * subscribed owners. A device has one shared record, started with its first subscriber and retired
 * with its last. A frame arrives in the trackpad callback, is analysed on the queue, and its
 * result is delivered on the main thread. The table is changed only in queue work and under the
 * route lock, so the queue reads it without the lock while the callback has to take it.
 */
#include "input/LYGestureDevices.h"

#include "input/LYWindowGestures.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The vertical detector: three or four fingers, up or down only.
constexpr int VerticalMinFingers = 3;
constexpr int VerticalMaxFingers = 4;
// The four-way detector: two or three fingers.
constexpr int FourWayMinFingers = 2;
// Three fingers lie in both ranges, so both detectors can follow the same touch.
constexpr int FourWayMaxFingers = 3;

} // namespace

// The object must be held by a shared_ptr, because starting a device takes a weak reference from
// it.
std::shared_ptr<LYGestureDevices> LYGestureDevices::make() {
    return std::shared_ptr<LYGestureDevices>(new LYGestureDevices);
}

LYGestureDevices::LYGestureDevices() : queue_(QStringLiteral("local.lanye.window-gesture-contacts")) {}

LYGestureDevices::~LYGestureDevices() = default;

bool LYGestureDevices::load() {
    // The load is tried once and its answer kept, so a failure is also the answer to later calls.
    std::call_once(loadOnce_, [this] { ready_ = LYPlatform().trackpad().load(); });
    return ready_;
}

bool LYGestureDevices::hasDevices() {
    return !LYPlatform().trackpad().deviceList().empty();
}

// Waits for the queue and answers how many devices took the subscription; 0 means there was no
// device or none would run.
int LYGestureDevices::subscribe(std::weak_ptr<LYWindowGestures *> owner, quint64 token) {
    int made = 0;
    queue_.sync([&] { made = subscribeAll(owner, token); });
    return made;
}

void LYGestureDevices::unsubscribe(const LYWindowGestures *owner) {
    queue_.sync([&] {
        // The devices are copied first because retiring one erases it from the table, which would
        // break a loop running over the table itself.
        std::vector<LYTrackpadDevice> devices;
        for (const auto &[device, record] : table_)
            devices.push_back(device);
        for (const LYTrackpadDevice device : devices) {
            std::vector<LYGestureSubscription> &subscriptions = table_.at(device)->subscriptions;
            std::erase_if(subscriptions, [owner](const LYGestureSubscription &subscription) {
                // Entries whose owner is already gone are dropped along the way. The passed
                // pointer is only compared, not followed.
                const std::shared_ptr<LYWindowGestures *> alive = subscription.owner.lock();
                return !alive || *alive == owner;
            });
            if (subscriptions.empty())
                retire(device);
        }
    });
}

int LYGestureDevices::subscribeAll(const std::weak_ptr<LYWindowGestures *> &owner, quint64 token) {
    std::vector<LYTrackpadDevice> devices = LYPlatform().trackpad().deviceList();
    std::sort(devices.begin(), devices.end());
    // Removing repeats needs the sorted order, as only neighbours are compared: B, A, B becomes A,
    // B, B and then A, B. A repeated device would otherwise get the subscription twice and deliver
    // each swipe twice.
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    int made = 0;
    for (const LYTrackpadDevice device : devices) {
        std::shared_ptr<LYGestureDevice> record;
        if (const auto found = table_.find(device); found != table_.end()) {
            record = found->second;
        } else {
            record = std::make_shared<LYGestureDevice>();
            record->device = device;
            // A device that fails to start has left the table again, so a later subscription makes
            // a new attempt.
            if (!startDevice(device, record))
                continue;
        }
        record->subscriptions.push_back({owner, token});
        ++made;
    }
    return made;
}

// Published before the callback is registered, so that the first frames find
// the record; taken back when the device does not run.
bool LYGestureDevices::startDevice(LYTrackpadDevice device, const std::shared_ptr<LYGestureDevice> &record) {
    Trackpad &trackpad = LYPlatform().trackpad();
    publish(device, record);
    // The callback holds this object weakly, so a frame that arrives after its end does nothing.
    trackpad.registerContactFrameCallback(device, [weak = weak_from_this()](LYTrackpadDevice device,
                                                                            const unsigned char *records,
                                                                            int count, double timestamp) {
        if (const std::shared_ptr<LYGestureDevices> self = weak.lock())
            self->contacts(device, records, count, timestamp);
    });
    if (trackpad.startDevice(device) == 0 && trackpad.isRunning(device))
        return true;
    retire(device);
    return false;
}

// Frames are cut off before the device is stopped and its record removed. Also used to undo a
// failed start.
void LYGestureDevices::retire(LYTrackpadDevice device) {
    Trackpad &trackpad = LYPlatform().trackpad();
    trackpad.unregisterContactFrameCallback(device);
    trackpad.stopDevice(device);
    publish(device, nullptr);
}

void LYGestureDevices::publish(LYTrackpadDevice device, std::shared_ptr<LYGestureDevice> record) {
    std::lock_guard lock(routeLock_);
    if (record)
        table_[device] = std::move(record);
    else
        table_.erase(device);
}

void LYGestureDevices::contacts(LYTrackpadDevice device, const unsigned char *records, int count,
                                double timestamp) {
    std::shared_ptr<LYGestureDevice> record;
    {
        // The lock covers only the lookup; the shared pointer keeps the record alive after it.
        std::lock_guard lock(routeLock_);
        const auto found = table_.find(device);
        if (found == table_.end())
            return;
        record = found->second;
    }
    const ContactFrame frame = ContactFrame::read(records, count, timestamp);
    // The queue goes before the table does, so its work may refer to this.
    queue_.async([this, record = std::move(record), frame] {
        // The device may have been retired, or retired and started again, while the frame waited.
        // Comparing the record itself, not just the device, drops frames that belong to an earlier
        // start.
        const auto found = table_.find(record->device);
        if (found != table_.end() && found->second == record)
            analyse(*record, frame);
    });
}

void LYGestureDevices::analyse(LYGestureDevice &record, const ContactFrame &frame) {
    double dx = 0, dy = 0;
    // Both detectors get every analysed frame and keep separate states, so neither may be skipped
    // because the other has fired.
    const int vertical =
        LYSwipeConsumeCore(record.state, frame, VerticalMinFingers, VerticalMaxFingers, true);
    const int fourWay = LYSwipeConsumeCore(record.localSwipeState, frame, FourWayMinFingers,
                                           FourWayMaxFingers, false, &dx, &dy);
    if (vertical == 0 && fourWay == 0)
        return;
    for (const LYGestureSubscription &subscription : record.subscriptions) {
        // The values are copied for the main thread, so the record stays with the queue.
        LYMainAsync([owner = subscription.owner, token = subscription.token, vertical, fourWay, dx, dy] {
            const std::shared_ptr<LYWindowGestures *> alive = owner.lock();
            if (!alive)
                return;
            // The sign carries the direction and the size the finger count: -3 is delivered as 3
            // fingers and false, 4 as 4 fingers and true.
            if (vertical != 0)
                (*alive)->deliverFingers(std::abs(vertical), vertical > 0, token);
            if (fourWay != 0)
                (*alive)->deliverSwipe(std::abs(fourWay), dx, dy, token);
        });
    }
}
