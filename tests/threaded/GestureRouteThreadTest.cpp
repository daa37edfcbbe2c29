#include "base/LYQtDispatch.h"
#include "input/LYGestureDevices.h"
#include "input/LYWindowGestures.h"
#include "platform/Platform.h"
#include "platform/sim/SimTrackpad.h"
#include "support/LYProcessEventsUntil.h"
#include "support/LYSwipeFrames.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One owner as the test sees it from main.
struct Owner {
    std::unique_ptr<LYWindowGestures> gestures;
    bool started = false;
    int calls = 0;
    int callsWhileStopped = 0;
    int wrongCalls = 0; // not on main, or not the swipe the driver plays

    void make(const std::shared_ptr<LYGestureDevices> &devices) {
        gestures = std::make_unique<LYWindowGestures>(devices);
        gestures->onGesture = [this](int fingers, bool upward) { count(fingers == 3 && upward); };
        gestures->onSwipe = [this](int fingers, double, double dy) { count(fingers == 3 && dy > 0); };
    }
    void start() {
        started = true;
        gestures->start();
    }
    void stop() {
        gestures->stop();
        started = false;
    }
    void count(bool expected) {
        ++calls;
        callsWhileStopped += started ? 0 : 1;
        wrongCalls += expected && LYIsMainThread() ? 0 : 1;
    }
};

// The owners start and stop on main, on the Qt engine's real threads, while a
// driver-like thread plays three-finger swipes up on three devices without
// pause. A keeper holds the first device the whole time, so that the table
// changes for the other two (enough to rebalance it) under the driver's reads
// for the first; results are on their way while owners stop, restart or go
// away.
class GestureRouteThreadTest : public ::testing::Test {
  protected:
    GestureRouteThreadTest() {
        LYDispatchEngine::install(&engine);
        LYPlatformServices services;
        services.trackpad = &trackpad;
        LYInstallPlatform(services);
        devices = LYGestureDevices::make();
    }
    ~GestureRouteThreadTest() override {
        devices.reset();
        LYInstallPlatform({});
        LYDispatchEngine::install(nullptr);
    }

    LYQtDispatch engine;
    SimTrackpad trackpad;
    std::shared_ptr<LYGestureDevices> devices;
};

} // namespace

TEST_F(GestureRouteThreadTest, OwnersStartAndStopWhileTheDriverDeliversFrames) {
    const LYTrackpadDevice kept = trackpad.addDevice();
    Owner keeper;
    keeper.make(devices);
    keeper.start();
    const std::vector<LYTrackpadDevice> devicesInTurn = {trackpad.addDevice(), trackpad.addDevice()};
    std::atomic<bool> driving = true;
    std::thread driver([&] {
        for (double start = 0; driving; start += 1) {
            for (const LYSwipeFrame &frame : LYSwipe(3, 0, 0.2, start)) {
                trackpad.feed(kept, frame.contacts, frame.timestamp);
                for (const LYTrackpadDevice device : devicesInTurn)
                    trackpad.feed(device, frame.contacts, frame.timestamp);
            }
        }
    });

    Owner a, b;
    a.make(devices);
    b.make(devices);
    for (int round = 0; round < 40; ++round) {
        a.start();
        b.start();
        const int aBefore = a.calls, bBefore = b.calls;
        ASSERT_TRUE(processEventsUntil([&] { return a.calls > aBefore && b.calls > bBefore; }));
        switch (round % 4) {
        case 0: // the devices stop under the driver
            a.stop();
            b.stop();
            break;
        case 1: // a new generation with results of the old one on their way
            b.stop();
            b.start();
            b.stop();
            a.stop();
            break;
        case 2: // an owner goes away with results on their way
            a.gestures.reset();
            a.started = false;
            a.make(devices);
            b.stop();
            break;
        case 3: { // one owner leaves, the other still gets swipes
            a.stop();
            const int bNow = b.calls;
            ASSERT_TRUE(processEventsUntil([&] { return b.calls > bNow; }));
            b.stop();
            break;
        }
        }
        ASSERT_TRUE(serveWhatIsPosted());
    }
    for (const LYTrackpadDevice device : devicesInTurn)
        EXPECT_FALSE(trackpad.isRunning(device));
    EXPECT_TRUE(trackpad.isRunning(kept));
    keeper.stop();
    driving = false;
    driver.join();
    // A stop waits for the gesture queue, which posts a frame's results before
    // it takes the next work, so the marker comes after them.
    ASSERT_TRUE(serveWhatIsPosted());

    EXPECT_GT(keeper.calls, 0);
    EXPECT_EQ(a.callsWhileStopped + b.callsWhileStopped + keeper.callsWhileStopped, 0);
    EXPECT_EQ(a.wrongCalls + b.wrongCalls + keeper.wrongCalls, 0);
    for (const LYTrackpadDevice each : {kept, devicesInTurn[0], devicesInTurn[1]}) {
        EXPECT_FALSE(trackpad.isRunning(each));
        EXPECT_FALSE(trackpad.hasCallback(each));
    }
}
