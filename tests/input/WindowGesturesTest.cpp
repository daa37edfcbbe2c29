/*
 * Follows trackpad frames from a simulated driver through the shared gesture devices to the
 * callbacks of their owners. Frames fed to a device wait on a background queue, are analysed
 * there, and their results then travel to the main thread. The tests run these two stages by hand,
 * so they can stop, restart or destroy an owner while results are between them. They also check
 * that a device runs as long as one owner needs it, and what happens when a device or the driver
 * fails.
 */
#include "input/LYGestureDevices.h"
#include "input/LYWindowGestures.h"
#include "platform/sim/SimTrackpad.h"
#include "support/LYSwipeFrames.h"
#include "support/LYTestFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The tests drain the analysis queue by this name, so it must match the label under which the
// queue was created.
const QString GestureQueue = QStringLiteral("local.lanye.window-gesture-contacts");

// What one owner was told.
struct Received {
    std::vector<std::pair<int, bool>> gestures; // fingers, upward
    std::vector<int> swipes;                    // fingers
    double dx = 0, dy = 0;                      // of the last swipe
};

class WindowGesturesTest : public LYTestFixture {
  protected:
    SimTrackpad &trackpad() { return desktop().trackpad(); }

    // The callbacks keep a reference to `received`, so it has to outlive the owner. The tests
    // declare it first, which makes it the last to be destroyed.
    std::unique_ptr<LYWindowGestures> owner(Received &received) {
        auto gestures = std::make_unique<LYWindowGestures>(devices);
        gestures->onGesture = [&received](int fingers, bool upward) {
            EXPECT_TRUE(LYIsMainThread());
            received.gestures.emplace_back(fingers, upward);
        };
        // The finger count comes without a sign here; the direction is in dx and dy.
        gestures->onSwipe = [&received](int fingers, double dx, double dy) {
            received.swipes.push_back(fingers);
            received.dx = dx;
            received.dy = dy;
        };
        return gestures;
    }

    // The driver hands the frames over; nothing is analysed yet.
    void feed(LYTrackpadDevice device, const LYSwipeFrames &frames) {
        for (const LYSwipeFrame &frame : frames)
            trackpad().feed(device, frame.contacts, frame.timestamp);
    }

    // The frames go all the way: analysed on the queue, delivered on main.
    void play(LYTrackpadDevice device, const LYSwipeFrames &frames) {
        feed(device, frames);
        // The order matters: draining the queue posts the results, and the main loop can deliver
        // them only after that. The other way round they would still be waiting when the test
        // looks.
        dispatch().drain(GestureQueue);
        dispatch().runUntilIdle();
    }

    // One set of devices per test, handed to each owner made by owner(); that is what lets two
    // owners share a running device.
    std::shared_ptr<LYGestureDevices> devices = LYGestureDevices::make();
};

using Gestures = std::vector<std::pair<int, bool>>;

} // namespace

TEST_F(WindowGesturesTest, TwoOwnersShareADeviceStartedByTheFirstAndStoppedWithTheLast) {
    const LYTrackpadDevice device = trackpad().addDevice();
    Received a, b;
    auto switcher = owner(a);
    auto preview = owner(b);
    EXPECT_TRUE(switcher->available());
    EXPECT_FALSE(trackpad().isRunning(device));

    switcher->start();
    switcher->start(); // running already: no second subscription
    preview->start();
    EXPECT_TRUE(switcher->running());
    EXPECT_TRUE(preview->running());
    // Three calls of start by two owners reach the driver as one.
    EXPECT_EQ(trackpad().startCount(device), 1);

    play(device, LYSwipe(3, 0, 0.18));
    EXPECT_EQ(a.gestures, (Gestures{{3, true}}));
    EXPECT_EQ(b.gestures, (Gestures{{3, true}}));
    EXPECT_EQ(a.swipes, std::vector<int>{3});
    EXPECT_NEAR(a.dx, 0, 1e-6);
    EXPECT_NEAR(a.dy, 0.18, 1e-6);

    switcher->stop();
    EXPECT_TRUE(trackpad().isRunning(device));
    // The device still runs for the preview, so this swipe is analysed, but the stopped switcher
    // must not hear of it.
    play(device, LYSwipe(2, -0.2, 0, 101));
    EXPECT_EQ(a.swipes, std::vector<int>{3});
    EXPECT_EQ(b.swipes, (std::vector<int>{3, 2}));
    EXPECT_NEAR(b.dx, -0.2, 1e-6);

    preview->stop();
    EXPECT_FALSE(trackpad().isRunning(device));
    EXPECT_FALSE(trackpad().hasCallback(device));

    preview->start();
    // The count goes up to 2 because the device had really stopped in between.
    EXPECT_EQ(trackpad().startCount(device), 2);
    play(device, LYSwipe(4, 0, -0.2, 102));
    EXPECT_EQ(b.gestures, (Gestures{{3, true}, {4, false}}));
    EXPECT_EQ(a.gestures.size(), 1u);
}

TEST_F(WindowGesturesTest, ResultsOnTheirWayForAnEarlierStartAreDropped) {
    const LYTrackpadDevice device = trackpad().addDevice();
    Received a, b;
    auto switcher = owner(a);
    auto preview = owner(b);
    switcher->start();
    preview->start();

    // Analysed, on their way to main, when the switcher stops and starts again.
    feed(device, LYSwipe(3, 0, 0.2));
    dispatch().drain(GestureQueue);
    // The restart happens while the results of the first start wait on main. The preview stays
    // subscribed, so the device runs on and its results remain valid for that owner; what drops
    // them for the switcher is that they belong to its earlier start.
    switcher->stop();
    switcher->start();
    dispatch().runUntilIdle();
    EXPECT_TRUE(a.gestures.empty());
    EXPECT_TRUE(a.swipes.empty());
    EXPECT_EQ(b.gestures, (Gestures{{3, true}}));

    // The new start gets what comes now.
    play(device, LYSwipe(3, 0, -0.2, 101));
    EXPECT_EQ(a.gestures, (Gestures{{3, false}}));

    // An owner that goes away with results on their way gets nothing, and the
    // device keeps serving the other.
    feed(device, LYSwipe(4, 0, 0.2, 102));
    dispatch().drain(GestureQueue);
    switcher.reset();
    dispatch().runUntilIdle();
    EXPECT_EQ(b.gestures, (Gestures{{3, true}, {3, false}, {4, true}}));
    EXPECT_TRUE(trackpad().isRunning(device));
}

TEST_F(WindowGesturesTest, ABlockThatStopsItsOwnerGetsNothingMore) {
    const LYTrackpadDevice device = trackpad().addDevice();
    Received a;
    auto switcher = owner(a);
    // Replaces the callback set by owner() with one that stops the switcher in the middle of a
    // delivery.
    switcher->onGesture = [&](int fingers, bool upward) {
        a.gestures.emplace_back(fingers, upward);
        switcher->stop();
    };
    switcher->start();

    // Three fingers up fire both detectors; the swipe comes after the stop.
    play(device, LYSwipe(3, 0, 0.2));
    EXPECT_EQ(a.gestures, (Gestures{{3, true}}));
    EXPECT_TRUE(a.swipes.empty());
    EXPECT_FALSE(trackpad().isRunning(device));
}

TEST_F(WindowGesturesTest, FramesOfTwoDevicesKeepTheirOwnDetectors) {
    const LYTrackpadDevice first = trackpad().addDevice();
    const LYTrackpadDevice second = trackpad().addDevice();
    Received a;
    auto switcher = owner(a);
    switcher->start();

    // The same fingers, interleaved: up on one device, down on the other.
    const LYSwipeFrames up = LYSwipe(3, 0, 0.2);
    const LYSwipeFrames down = LYSwipe(3, 0, -0.2);
    // Both devices send the same identifiers and timestamps. With a shared detector the opposite
    // movements would mix; with separate ones each swipe fires. The first device is fed first at
    // each step, so its upward gesture arrives first.
    for (size_t i = 0; i < up.size(); ++i) {
        feed(first, {up[i]});
        feed(second, {down[i]});
    }
    dispatch().drain(GestureQueue);
    dispatch().runUntilIdle();
    EXPECT_EQ(a.gestures, (Gestures{{3, true}, {3, false}}));
}

TEST_F(WindowGesturesTest, WithoutADeviceThatRunsNothingIsAvailable) {
    struct Case {
        const char *name;
        bool driver;
        int startStatus;
        bool runs;
        bool availableAtFirst;
    };
    for (const Case &c :
         {Case{"no driver", false, 0, true, false}, Case{"the device refuses to start", true, 1, false, true},
          Case{"the device does not run after starting", true, 0, false, true}}) {
        SCOPED_TRACE(c.name);
        SimTrackpad trackpad;
        // Copies the fixture's services and swaps the trackpad alone, so the rest of the platform
        // keeps working. The gestures object below is destroyed before this trackpad, which it
        // uses.
        LYPlatformServices services = desktop().services();
        services.trackpad = &trackpad;
        LYInstallPlatform(services);
        trackpad.setLoadable(c.driver);
        const LYTrackpadDevice device = trackpad.addDevice();
        trackpad.setStartResult(device, c.startStatus, c.runs);

        LYWindowGestures gestures(LYGestureDevices::make());
        // Before the first start a device that will fail still counts as available; the failure
        // shows when start tries it.
        EXPECT_EQ(gestures.available(), c.availableAtFirst);
        gestures.start();
        EXPECT_FALSE(gestures.available());
        EXPECT_FALSE(gestures.running());
        // A refused start counts as an attempt. Without a driver there is none.
        EXPECT_EQ(trackpad.startCount(device), c.driver ? 1 : 0);
        EXPECT_FALSE(trackpad.hasCallback(device));
        EXPECT_FALSE(trackpad.isRunning(device));
    }
    // The trackpads of the loop are gone, so the fixture's services must be back before anything
    // else uses the platform.
    LYInstallPlatform(desktop().services());

    // No device at all; the program on Linux runs like this.
    LYWindowGestures gestures(devices);
    gestures.start();
    EXPECT_FALSE(gestures.available());
    EXPECT_FALSE(gestures.running());
}

TEST_F(WindowGesturesTest, ADeviceThatFailsLeavesTheOthersServingAndLaterDevicesJoinAtTheNextStart) {
    const LYTrackpadDevice broken = trackpad().addDevice();
    const LYTrackpadDevice working = trackpad().addDevice();
    trackpad().setStartResult(broken, 1, false);
    Received a;
    auto switcher = owner(a);
    switcher->start();
    EXPECT_TRUE(switcher->available());
    EXPECT_FALSE(trackpad().hasCallback(broken));

    // Added after the start, this device stays idle until the switcher subscribes again.
    const LYTrackpadDevice later = trackpad().addDevice();
    play(working, LYSwipe(3, 0, 0.2));
    EXPECT_FALSE(trackpad().isRunning(later));
    EXPECT_EQ(a.gestures, (Gestures{{3, true}}));

    switcher->stop();
    switcher->start();
    play(later, LYSwipe(3, 0, -0.2, 101));
    EXPECT_EQ(a.gestures, (Gestures{{3, true}, {3, false}}));
}
