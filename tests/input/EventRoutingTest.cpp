/*
 * Injects simulated mouse, key and scroll events into a started hub and checks what comes out:
 * whether the event passed, how often the window and Dock callbacks ran, and which swallowed
 * presses the hub still has on record. A consumed press leaves a record, and that record makes the
 * matching release swallowed too, even when the callback no longer consumes. Flags on the fixture
 * decide what the callbacks answer, so a test sets flags, injects, then reads counts and records.
 * Changes of interest, trust or secure input take effect at an event, a refresh or a timer tick,
 * so the order of those calls matters.
 */
#include "input/HubFixture.h"

#include <ostream>
#include <set>

// Failures show the codes, not the set's bits.
void PrintTo(const LYKeyCodeSet &keys, std::ostream *out) {
    *out << "{";
    // The counter is wider than the codes it walks: a quint16 would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (quint32 code = 0; code <= 0xFFFF; ++code)
        if (keys.contains(quint16(code)))
            *out << " " << code;
    *out << " }";
}

namespace {

// The base class has already built the hub when this constructor fills in the callbacks, so the
// tests rely on the hub seeing later changes to the fixture's callbacks object. Several tests
// replace a callback in mid-test on the same basis.
class EventRoutingTest : public HubFixture {
  protected:
    EventRoutingTest() {
        // The lambdas read the flags at call time, so a test changes an answer by assigning a
        // flag, with no need to install a callback again.
        callbacks.windowKeyboardNeeded = [this] { return windowNeeded; };
        callbacks.dockPointerNeeded = [this] { return dockNeeded; };
        callbacks.onWindowEvent = [this](const InputEvent &, quint32) {
            ++windowCalls;
            return windowConsumes;
        };
        callbacks.onDockPointerEvent = [this](const InputEvent &, quint32) {
            ++dockCalls;
            return dockConsumes;
        };
        // A null result means the app bar took the event; returning the same pointer lets it go
        // on.
        client.appBar = [this](const InputEvent *event, quint32) {
            ++appBarCalls;
            return appBarSwallows ? nullptr : event;
        };
        // Start comes after the callbacks are in place, and the queue is drained so that the test
        // body begins with start-up work done.
        hub->start();
        dispatch().runUntilIdle();
    }

    bool windowNeeded = true;
    bool dockNeeded = true;
    bool windowConsumes = false;
    bool dockConsumes = false;
    bool appBarSwallows = false;
    int windowCalls = 0;
    int dockCalls = 0;
    int appBarCalls = 0;
};

// What the hub swallows, event by event.
TEST_F(EventRoutingTest, SwallowingTable) {
    // One event with the state it meets and the result expected. The fields up to buttonsBefore
    // are inputs, the rest are outcomes.
    struct Row {
        const char *name;
        InputEvent event;
        bool secure = false;
        bool windowConsumes = false;
        bool dockConsumes = false;
        bool appBarSwallows = false;
        LYKeyCodeSet keysBefore;
        std::set<qint64> buttonsBefore;
        bool swallowed = false;
        int windowCalls = 0;
        int dockCalls = 0;
        LYKeyCodeSet keysAfter;
        std::set<qint64> buttonsAfter;
    };
    const InputEvent leftDown = SimMouse(LYEventLeftMouseDown);
    const InputEvent leftUp = SimMouse(LYEventLeftMouseUp);
    const InputEvent rightDown = SimMouse(LYEventRightMouseDown);
    const InputEvent otherUp = SimMouse(LYEventOtherMouseUp);
    const InputEvent tabDown = SimKeyDown(48, LYEventFlagCommand);
    const InputEvent tabUp = SimKeyUp(48);
    const InputEvent flags = SimFlagsChanged(LYEventFlagCommand);
    // Example: a consumed left down turns the button record from {} into {0}; a left up that meets
    // {0} is swallowed although the Dock callback returns false, and leaves {}. A key the app bar
    // takes is swallowed as well, but adds nothing to windowSuppressedKeys, which holds the window
    // route's presses. The window callback still counts one call in those rows. In the secure rows
    // all three would consume, yet none gets the event.
    const std::vector<Row> rows = {
        // name, event, secure, window, dock, appBar, keys, buttons, swallowed, wCalls, dCalls, keysAfter,
        // buttonsAfter
        {"secure key down", tabDown, true, true, true, true, {}, {}, false, 0, 0, {}, {}},
        {"secure mouse down", rightDown, true, true, true, true, {}, {}, false, 0, 0, {}, {}},
        {"mouse down consumed", leftDown, false, false, true, false, {}, {}, true, 0, 1, {}, {0}},
        {"mouse down not consumed", rightDown, false, false, false, false, {}, {}, false, 0, 1, {}, {}},
        {"mouse up of a recorded down", leftUp, false, false, false, false, {}, {0}, true, 0, 1, {}, {}},
        {"mouse up consumed", otherUp, false, false, true, false, {}, {}, true, 0, 1, {}, {}},
        {"mouse up not consumed", otherUp, false, false, false, false, {}, {}, false, 0, 1, {}, {}},
        {"scroll consumed", SimScroll(-3), false, false, true, false, {}, {}, true, 0, 1, {}, {}},
        {"scroll not consumed", SimScroll(-3), false, false, false, false, {}, {}, false, 0, 1, {}, {}},
        {"key down consumed", tabDown, false, true, false, false, {}, {}, true, 1, 0, {48}, {}},
        {"key down taken by the app bar", tabDown, false, false, false, true, {}, {}, true, 1, 0, {}, {}},
        {"key down nobody wants", tabDown, false, false, false, false, {}, {}, false, 1, 0, {}, {}},
        {"key up of a recorded down", tabUp, false, false, false, false, {48}, {}, true, 1, 0, {}, {}},
        {"key up consumed", tabUp, false, true, false, false, {}, {}, true, 1, 0, {}, {}},
        {"key up taken by the app bar", tabUp, false, false, false, true, {}, {}, true, 1, 0, {}, {}},
        {"key up nobody wants", tabUp, false, false, false, false, {}, {}, false, 1, 0, {}, {}},
        {"modifiers consumed", flags, false, true, false, false, {}, {}, true, 1, 0, {}, {}},
        {"modifiers taken by the app bar", flags, false, false, false, true, {}, {}, true, 1, 0, {}, {}},
        {"modifiers nobody wants", flags, false, false, false, false, {}, {}, false, 1, 0, {}, {}},
    };
    for (const Row &row : rows) {
        session.setSecureInput(row.secure);
        windowConsumes = row.windowConsumes;
        dockConsumes = row.dockConsumes;
        appBarSwallows = row.appBarSwallows;
        // Records are planted directly, so a release row needs no press before it and nothing
        // carries over from the previous row.
        hub->heldInput().windowSuppressedKeys = row.keysBefore;
        hub->heldInput().dockSuppressedButtons = row.buttonsBefore;
        windowCalls = dockCalls = 0;

        // The injection happens inside this check, so it has to come before the checks that read
        // counts and records.
        EXPECT_EQ(!passes(row.event), row.swallowed) << row.name;
        EXPECT_EQ(windowCalls, row.windowCalls) << row.name;
        EXPECT_EQ(dockCalls, row.dockCalls) << row.name;
        EXPECT_EQ(hub->heldInput().windowSuppressedKeys, row.keysAfter) << row.name;
        EXPECT_EQ(hub->heldInput().dockSuppressedButtons, row.buttonsAfter) << row.name;
        EXPECT_TRUE(hub->eventTapReady()) << row.name;
    }
}

// Both calls go straight to the handler, without the tap. The second pairs a null event with a key
// type, so the type alone must not lead the hub to read the event.
TEST_F(EventRoutingTest, TapDisabledNoticePassesUnchanged) {
    InputEvent notice;
    EXPECT_EQ(hub->handleEvent(&notice, LYEventTapDisabledByUserInput), &notice);
    EXPECT_EQ(hub->handleEvent(nullptr, LYEventKeyDown), nullptr);
}

TEST_F(EventRoutingTest, NoRouteWithoutAllowedInputOrDuringThePreview) {
    windowConsumes = dockConsumes = true;
    client.preview = true;
    EXPECT_TRUE(passes(SimKeyDown(48)));
    EXPECT_EQ(windowCalls, 0);
    client.preview = false;

    desktop().setAccessibilityTrusted(false); // the tap stays until the next refresh
    // Counted after trust is withdrawn, so the difference covers the two events alone: a key and a
    // scroll together bring one cancel.
    const int cancelsBefore = cancels;
    EXPECT_TRUE(passes(SimKeyDown(48)));
    EXPECT_TRUE(passes(SimScroll(-3)));
    EXPECT_EQ(windowCalls + dockCalls, 0);
    EXPECT_EQ(cancels, cancelsBefore + 1); // the Dock route was wanted but not allowed
}

// The consumed Esc is recorded before the call, so the refresh the closing
// overlay asks for keeps the tap, and the up still reaches the route.
TEST_F(EventRoutingTest, OverlayClosingDuringItsKeyKeepsTheTapUntilTheUp) {
    dockNeeded = false;
    callbacks.onWindowEvent = [this](const InputEvent &, quint32 type) {
        ++windowCalls;
        if (type == LYEventKeyDown) {
            windowNeeded = false;
            hub->refreshEventRouting();
        }
        return type == LYEventKeyDown;
    };
    // With the Dock and app switching out too, the window route is the last one that needs the
    // tap. Once the callback drops that interest, the record of key 53 is what holds the tap
    // through the refresh.
    client.enabled = false;
    EXPECT_FALSE(passes(SimKeyDown(53)));
    EXPECT_TRUE(hub->eventTapReady());
    // The callback returns false for the up, so it is swallowed because of the record. That
    // empties the record, and the next refresh can remove the tap.
    EXPECT_FALSE(passes(SimKeyUp(53)));
    EXPECT_EQ(windowCalls, 2);
    EXPECT_TRUE(hub->heldInput().windowSuppressedKeys.empty());
    hub->refreshEventRouting();
    EXPECT_FALSE(hub->eventTapExists());
}

// The application never saw the down, so it must not see the up either. The second Dock call shows
// that the route still gets to finish its click, although it neither wants nor consumes events by
// then.
TEST_F(EventRoutingTest, DockUpIsDeliveredAfterTheRouteLostInterest) {
    dockConsumes = true;
    EXPECT_FALSE(passes(SimMouse(LYEventLeftMouseDown)));
    dockNeeded = false;
    dockConsumes = false;
    EXPECT_FALSE(passes(SimMouse(LYEventLeftMouseUp)));
    EXPECT_EQ(dockCalls, 2);
    EXPECT_TRUE(hub->heldInput().dockSuppressedButtons.empty());
}

TEST_F(EventRoutingTest, FocusRouteSeesLeftDownsOnlyAndNeverSwallows) {
    // Other reasons for a tap are switched off first, so the ready tap after the refresh is owed
    // to the focus route.
    windowNeeded = dockNeeded = false;
    client.enabled = false;
    QList<QPointF> downs;
    callbacks.focusPointerNeeded = [] { return true; };
    callbacks.onFocusPointerDown = [&](QPointF location, quint64) { downs.append(location); };
    hub->refreshEventRouting();
    ASSERT_TRUE(hub->eventTapReady());

    EXPECT_TRUE(passes(SimMouse(LYEventLeftMouseDown, {150, 30})));
    EXPECT_TRUE(passes(SimMouse(LYEventRightMouseDown, {150, 30})));
    EXPECT_TRUE(passes(SimKeyDown(18)));
    EXPECT_EQ(downs, QList<QPointF>{QPointF(150, 30)});
    EXPECT_TRUE(hub->heldInput().empty());

    // During secure input the click still passes, but its location is not reported: the list stays
    // at one entry.
    session.setSecureInput(true);
    EXPECT_TRUE(passes(SimMouse(LYEventLeftMouseDown, {150, 30})));
    EXPECT_EQ(downs.size(), 1);
}

TEST_F(EventRoutingTest, SecureInputStartCancelsAndForgetsRecords) {
    windowConsumes = true;
    passes(SimKeyDown(48));
    // The consumed key 48 is in the window route's record; this puts 18 in a second one, so the
    // empty check below covers both.
    hub->heldInput().suppressedKeys.insert(18);
    const int cancelsBefore = cancels;
    session.setSecureInput(true);
    // Repeated events show that the cancel belongs to the start of secure input and not to each
    // event: 100 keys, one cancel, and the window count stays at the 1 from before.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(passes(SimKeyDown(48, LYEventFlagCommand)));
    EXPECT_EQ(windowCalls, 1);
    EXPECT_EQ(cancels, cancelsBefore + 1);
    EXPECT_TRUE(hub->heldInput().empty());
    EXPECT_TRUE(hub->eventTapReady());
}

TEST_F(EventRoutingTest, OnSecureInputBeganReplacesTheCancel) {
    int began = 0;
    callbacks.onSecureInputBegan = [&] { ++began; };
    const int cancelsBefore = cancels;
    session.setSecureInput(true);
    passes(SimKeyDown(0));
    EXPECT_EQ(began, 1);
    EXPECT_EQ(cancels, cancelsBefore);
}

// The first key after secure input is routed before any refresh, and the
// refresh that follows cancels nothing.
TEST_F(EventRoutingTest, AfterSecureInputTheNextKeyRoutesAtOnce) {
    session.setSecureInput(true);
    // The tick lets the health timer notice secure input before it ends again.
    tick();
    session.setSecureInput(false);
    windowConsumes = true;
    const int cancelsBefore = cancels;
    EXPECT_FALSE(passes(SimKeyDown(48, LYEventFlagCommand)));
    EXPECT_EQ(windowCalls, 1);
    // The timer now learns that secure input is over. A cancel here would hit the press that was
    // just routed.
    tick();
    EXPECT_EQ(cancels, cancelsBefore);
    EXPECT_TRUE(hub->eventTapReady());
    EXPECT_TRUE(hub->refreshTapAfterSecure()); // Tab is still held
    EXPECT_FALSE(passes(SimKeyUp(48)));
    EXPECT_EQ(windowCalls, 2);
}

TEST_F(EventRoutingTest, LateEventsAfterStopReachNoRoute) {
    InputEvent down = SimMouse(LYEventLeftMouseDown);
    hub->stop();
    windowCalls = dockCalls = 0;
    // The handler is called directly, as an event already under way when the hub stopped would do,
    // and must hand back the same pointer.
    EXPECT_EQ(hub->handleEvent(&down, LYEventLeftMouseDown), &down);
    EXPECT_EQ(dockCalls, 0);
}

} // namespace
