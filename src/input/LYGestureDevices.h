#pragma once

#include "base/Dispatch.h"
#include "input/SwipeDetectorState.h"
#include "platform/Trackpad.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class LYWindowGestures;

// One owner's subscription to a device. Results reach the owner on main with
// the token, the owner's generation when it subscribed.
struct LYGestureSubscription {
    std::weak_ptr<LYWindowGestures *> owner;
    quint64 token = 0;
};

// A device with at least one subscribed owner, and its two detectors. The
// table holds the only lasting reference: a frame still on its way for a
// record that was removed meanwhile finds another record (or none) there and
// is dropped.
struct LYGestureDevice {
    SwipeDetectorState state;           // vertical swipes of three or four fingers
    SwipeDetectorState localSwipeState; // swipes of two or three fingers in four directions
    LYTrackpadDevice device = 0;
    std::vector<LYGestureSubscription> subscriptions;
};

// The trackpad devices shared by every LYWindowGestures of the process: the
// program makes one and hands it to each owner (the window switcher and the
// Dock preview). A device is started when its first owner subscribes and
// stopped when its last one leaves.
//
// Three contexts. The driver's thread only looks its device up in the table
// under the route lock, copies the frame into a ContactFrame and posts it to
// the queue "local.lanye.window-gesture-contacts". The queue owns the
// detectors and the subscriptions and makes every change of the table, each
// under the route lock (it reads the table without). Each result goes to main
// once per subscription.
class LYGestureDevices : public std::enable_shared_from_this<LYGestureDevices> {
  public:
    static std::shared_ptr<LYGestureDevices> make();
    ~LYGestureDevices();
    LYGestureDevices(const LYGestureDevices &) = delete;
    LYGestureDevices &operator=(const LYGestureDevices &) = delete;

    // Whether the driver's interface is present; asked of the system once.
    bool load();
    // Whether the driver lists a device now; only once load() answered true.
    bool hasDevices();
    // Subscribes owner with token to every device listed now, starting those
    // no owner uses yet, and answers how many subscriptions were made. Waits
    // for the queue.
    int subscribe(std::weak_ptr<LYWindowGestures *> owner, quint64 token);
    // Removes the subscriptions of owner and of owners that are gone, and
    // stops the devices no owner uses any more. Waits for the queue.
    void unsubscribe(const LYWindowGestures *owner);

  private:
    LYGestureDevices();

    // Driver's thread.
    void contacts(LYTrackpadDevice device, const unsigned char *records, int count, double timestamp);
    // Queue.
    int subscribeAll(const std::weak_ptr<LYWindowGestures *> &owner, quint64 token);
    bool startDevice(LYTrackpadDevice device, const std::shared_ptr<LYGestureDevice> &record);
    void retire(LYTrackpadDevice device);
    void analyse(LYGestureDevice &record, const ContactFrame &frame);
    // Inserts record for device under the route lock; nullptr removes it.
    void publish(LYTrackpadDevice device, std::shared_ptr<LYGestureDevice> record);

    std::once_flag loadOnce_;
    bool ready_ = false;
    std::mutex routeLock_;
    std::map<LYTrackpadDevice, std::shared_ptr<LYGestureDevice>> table_;
    // Last, so it goes first: its work, which refers to the table, is dropped
    // or finished before the table goes.
    LYSerialQueue queue_;
};
