#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

class LYGestureDevices;

// Trackpad swipes for one owner (the window switcher, the Dock preview): a
// vertical swipe of three or four fingers through onGesture, and a swipe of
// two or three fingers in one of four directions through onSwipe. Each owner
// starts and stops its own object; the devices are shared (LYGestureDevices).
// Main thread. Every start and stop advances the generation, and a result
// still on its way for an earlier one is dropped, so no block is called after
// stop. A block may stop or start its object, but not destroy it.
class LYWindowGestures {
  public:
    // Reads whether the driver lists a device; starts nothing.
    explicit LYWindowGestures(std::shared_ptr<LYGestureDevices> devices);
    ~LYWindowGestures(); // stops
    LYWindowGestures(const LYWindowGestures &) = delete;
    LYWindowGestures &operator=(const LYWindowGestures &) = delete;

    // Subscribes to every device present now (devices that appear later join
    // at a later start); does nothing while running. Afterwards running and
    // available say whether at least one subscription was made.
    void start();
    void stop();
    bool available() const { return available_; }
    bool running() const { return running_; }

    // Fingers 3 or 4; upward when they moved towards the top of the trackpad.
    std::function<void(int fingers, bool upward)> onGesture;
    // Fingers 2 or 3; the fingers' mean travel since the swipe began, in
    // trackpad units (positive dx to the right, positive dy upwards), both
    // finite. The owner chooses the direction.
    std::function<void(int fingers, double dx, double dy)> onSwipe;

  private:
    friend class LYGestureDevices;
    void deliverFingers(int fingers, bool upward, quint64 token);
    void deliverSwipe(int fingers, double dx, double dy, quint64 token);

    // Held while start and stop wait for the gesture queue (which never takes
    // it) and around the block calls; recursive, so a block may stop.
    std::recursive_mutex lifecycleLock_;
    bool running_ = false;
    bool available_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<LYGestureDevices> devices_;
    // What subscriptions and results on their way hold, weakly.
    std::shared_ptr<LYWindowGestures *> self_ = std::make_shared<LYWindowGestures *>(this);
};
