/*
 * Drives the windows of one simulated application through the Accessibility calls and checks the
 * outcome against the window server's rows, the window objects and the returned error codes. A
 * test first sets how the simulation behaves, such as its latency, write delay, size limits or
 * trust, and then calls through ax(). Where time is measured, the call runs on a serial queue that
 * the test drains before it reads the result. Late writes need the clock advanced, and
 * notifications need the main queue run until idle.
 */
#include "SimDesktopTest.h"

#include "base/Dispatch.h"
#include "platform/LYAXObserver.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>

namespace {

// Unpacks the bounds map nested in a row. A missing row or key turns into an empty map and then
// into zeros, so a window that is not found gives a zero rectangle and fails the comparison
// instead of crashing.
QRectF rowBounds(const QVariant &row) {
    const QVariantMap bounds = row.toMap().value(LYWindowBoundsKey).toMap();
    return QRectF(bounds.value(LYWindowBoundsXKey).toDouble(), bounds.value(LYWindowBoundsYKey).toDouble(),
                  bounds.value(LYWindowBoundsWidthKey).toDouble(),
                  bounds.value(LYWindowBoundsHeightKey).toDouble());
}

class SimAccessibilityTest : public SimDesktopTest {
  protected:
    // Members are initialised in this order, after the base constructor has added the display, so
    // the window finds both its application and a screen in place.
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Editor", .name = "Editor"});
    SimWindow &window = app.addWindow({.title = "Notes", .frame = QRectF(100, 120, 800, 600)});
};

TEST_F(SimAccessibilityTest, MovingAWindowThroughAccessibilityMovesItsWindowListRow) {
    const LYAXElement element = window.element();
    EXPECT_EQ(ax().setAttributeValue(element, "AXSize", QSizeF(640, 480)), LYAXErrorSuccess);
    EXPECT_EQ(ax().setAttributeValue(element, "AXPosition", QPointF(-300, 40)), LYAXErrorSuccess);

    const QVariantList rows = windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value(LYWindowNumberKey).toUInt(), window.number());
    EXPECT_EQ(rowBounds(rows[0]), QRectF(-300, 40, 640, 480));
    // The list and the lookup by number are separate queries, so both have to show the new frame.
    EXPECT_EQ(rowBounds(windowServer().copyWindowInfo({window.number()}).value(0)),
              QRectF(-300, 40, 640, 480));
    EXPECT_EQ(ax().copyAttributeValue(element, "AXPosition").value.toPointF(), QPointF(-300, 40));
    EXPECT_EQ(window.writeCount("AXSize"), 1);
    EXPECT_EQ(window.writeCount("AXPosition"), 1);

    // A value of the wrong kind is refused and moves nothing.
    EXPECT_EQ(ax().setAttributeValue(element, "AXPosition", QSizeF(1, 1)), LYAXErrorIllegalArgument);
    EXPECT_EQ(window.frame(), QRectF(-300, 40, 640, 480));
}

TEST_F(SimAccessibilityTest, SlowApplicationAnswersCannotCompleteOnceTheTimeOutHasPassed) {
    struct Case {
        // The expected elapsed time is the smaller of the two: a latency of 2.0 against a time-out
        // of 0.5 gives up at 0.5, while 0.3 against 0.5 finishes at 0.3.
        double latency, timeout;
        int error;
        double elapsed;
    };
    for (const Case &c : {Case{2.0, 0.5, LYAXErrorCannotComplete, 0.5}, Case{0.3, 0.5, LYAXErrorSuccess, 0.3},
                          Case{0.0, 0.5, LYAXErrorSuccess, 0.0}}) {
        SCOPED_TRACE(c.latency);
        app.setLatency(c.latency);
        const LYAXElement element = window.element();
        ASSERT_EQ(ax().setMessagingTimeout(element, c.timeout), LYAXErrorSuccess);
        LYSerialQueue queue("local.lanye.operations");
        LYAXValueResult result;
        // No run can measure a negative time, so a block that never ran fails the check below.
        double elapsed = -1;
        // The block writes to locals by reference, so the queue has to be drained before they are
        // read or go out of scope.
        queue.async([&] {
            const double start = LYUptime();
            result = ax().copyAttributeValue(element, "AXTitle");
            elapsed = LYUptime() - start;
        });
        dispatch().drain("local.lanye.operations");
        EXPECT_EQ(result.error, c.error);
        EXPECT_NEAR(elapsed, c.elapsed, 1e-9);
        EXPECT_EQ(result.value.isValid(), c.error == LYAXErrorSuccess);
    }
}

TEST_F(SimAccessibilityTest, TimeOutBelongsToTheHandleAndItsCopiesNotToTheElement) {
    app.setLatency(1.0);
    const LYAXElement handle = window.element();
    // Copied before the time-out is set: that the copy still reports 0.25 shows that copies share
    // the setting rather than take a snapshot of it.
    const LYAXElement copy = handle;
    ax().setMessagingTimeout(handle, 0.25);
    EXPECT_EQ(copy.messagingTimeout(), 0.25);
    EXPECT_EQ(window.element().messagingTimeout(), 0); // a fresh handle on the same window
    // Equality and hash leave the time-out out, so a handle with 0.25 and a fresh one with 0 are
    // the same key in a hash.
    EXPECT_EQ(window.element(), handle);
    EXPECT_EQ(qHash(window.element()), qHash(handle));

    // The system-wide element sets the default that fresh handles use.
    ax().setMessagingTimeout(ax().systemWideElement(), 0.75);
    LYSerialQueue queue("local.lanye.operations");
    double elapsed = 0;
    queue.async([&] {
        const double start = LYUptime();
        // The fresh handle has no time-out of its own, so the default cuts the latency of 1.0 off
        // at 0.75.
        ax().copyAttributeValue(window.element(), "AXTitle");
        elapsed = LYUptime() - start;
    });
    dispatch().drain("local.lanye.operations");
    EXPECT_NEAR(elapsed, 0.75, 1e-9);
}

TEST_F(SimAccessibilityTest, SizeConstraintsDecideWhatAWriteGets) {
    struct Case {
        // Width and height are limited separately: with a minimum of 1867 x 0, asking for 1280 x
        // 700 gives 1867 wide but keeps the height of 700.
        QSizeF minimum, maximum, asked, gets;
    };
    const QSizeF none(1e9, 1e9);
    for (const Case &c : {Case{{1867, 0}, none, {1280, 700}, {1867, 700}},
                          Case{{0, 0}, {1000, 500}, {1280, 700}, {1000, 500}},
                          Case{{400, 300}, {1000, 800}, {640, 480}, {640, 480}}}) {
        // Both limits are set for each case because the cases share one window and would otherwise
        // inherit the limits of the case before.
        window.setMinimumSize(c.minimum);
        window.setMaximumSize(c.maximum);
        // A write that is clamped still reports success, so only reading the size back tells what
        // the window got.
        EXPECT_EQ(ax().setAttributeValue(window.element(), "AXSize", c.asked), LYAXErrorSuccess);
        EXPECT_EQ(ax().copyAttributeValue(window.element(), "AXSize").value.toSizeF(), c.gets);
    }
}

TEST_F(SimAccessibilityTest, LateAndIgnoredWritesAreAcceptedButShowOnlyWhenTheyLand) {
    window.setWriteDelay(0.3);
    ASSERT_EQ(ax().setAttributeValue(window.element(), "AXPosition", QPointF(10, 30)), LYAXErrorSuccess);
    // The write has been accepted, but the row keeps the old origin until 0.3 seconds of virtual
    // time have passed.
    EXPECT_EQ(rowBounds(windowServer().copyWindowInfo({window.number()}).value(0)).topLeft(),
              QPointF(100, 120));
    dispatch().advance(0.3);
    EXPECT_EQ(rowBounds(windowServer().copyWindowInfo({window.number()}).value(0)).topLeft(),
              QPointF(10, 30));

    // The delay is cleared first; otherwise the unchanged frame below could mean a late write
    // instead of an ignored one.
    window.setWriteDelay(0);
    window.setIgnoresWrites(true);
    EXPECT_EQ(ax().setAttributeValue(window.element(), "AXSize", QSizeF(300, 200)), LYAXErrorSuccess);
    EXPECT_EQ(window.frame(), QRectF(10, 30, 800, 600));
    // An ignored write is counted all the same, so the count tells that a write arrived and not
    // that it took effect.
    EXPECT_EQ(window.writeCount("AXSize"), 1);
}

TEST_F(SimAccessibilityTest, WithoutTrustEveryElementCallIsDisabled) {
    desktop().setAccessibilityTrusted(false);
    // Passing true asks for the trust prompt, which the next line counts.
    EXPECT_FALSE(ax().isProcessTrusted(true));
    EXPECT_EQ(desktop().trustPromptCount(), 1);
    EXPECT_EQ(ax().copyAttributeValue(app.element(), "AXWindows").error, LYAXErrorAPIDisabled);
    EXPECT_EQ(ax().setAttributeValue(window.element(), "AXPosition", QPointF(0, 0)), LYAXErrorAPIDisabled);
    EXPECT_EQ(ax().performAction(window.element(), "AXRaise"), LYAXErrorAPIDisabled);
    // The refusal comes before the window is reached, so no write is counted.
    EXPECT_EQ(window.writeCount("AXPosition"), 0);

    desktop().setAccessibilityTrusted(true);
    EXPECT_TRUE(ax().isProcessTrusted(false));
}

TEST_F(SimAccessibilityTest, ApplicationElementListsWindowsFrontToBackWithTheFocusedOne) {
    // A window added later opens in front and takes the focus, which is why it comes first in the
    // list below.
    SimWindow &second = app.addWindow({.title = "Second"});
    const QVariantList windows = ax().copyAttributeValue(app.element(), "AXWindows").value.toList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].value<LYAXElement>(), second.element());
    EXPECT_EQ(windows[1].value<LYAXElement>(), window.element());
    EXPECT_EQ(ax().copyAttributeValue(app.element(), "AXFocusedWindow").value.value<LYAXElement>(),
              second.element());

    // Raising through Accessibility reorders the window list as well.
    EXPECT_EQ(ax().performAction(window.element(), "AXRaise"), LYAXErrorSuccess);
    // The window order runs front to back, so the raised window has to be its first entry.
    EXPECT_EQ(desktop().windowOrder().front(), window.number());
    EXPECT_TRUE(ax().copyAttributeValue(window.element(), "AXMain").value.toBool());

    // A focused text area leads to its window.
    app.setFocusInsideWindow(true);
    const LYAXElement focused =
        ax().copyAttributeValue(app.element(), "AXFocusedUIElement").value.value<LYAXElement>();
    EXPECT_EQ(ax().copyAttributeValue(focused, "AXRole").value.toString(), "AXTextArea");
    // This relies on the raise above: the text area belongs to the first window because that one
    // now has the focus.
    EXPECT_EQ(ax().copyAttributeValue(focused, "AXWindow").value.value<LYAXElement>(), window.element());
}

TEST_F(SimAccessibilityTest, ClosedWindowIsGoneFromListsAndItsElementIsInvalid) {
    // The handle is taken while the window is open, so the calls below show what a handle gets
    // that has outlived its window.
    const LYAXElement element = window.element();
    window.close();
    EXPECT_TRUE(windowServer().copyWindowList(LYWindowListScope::All, false).isEmpty());
    EXPECT_EQ(ax().copyAttributeValue(element, "AXSize").error, LYAXErrorInvalidUIElement);
    EXPECT_EQ(ax().setAttributeValue(element, "AXSize", QSizeF(1, 1)), LYAXErrorInvalidUIElement);
    EXPECT_EQ(ax().windowNumber(element).error, LYAXErrorInvalidUIElement);
    // The application itself is still running, so its element stays valid and only the value is
    // absent.
    EXPECT_EQ(ax().copyAttributeValue(app.element(), "AXFocusedWindow").error, LYAXErrorNoValue);
}

TEST_F(SimAccessibilityTest, PressingTheCloseButtonClosesItsWindowOnly) {
    SimWindow &other = app.addWindow({.title = "Other"});
    const LYAXValueResult button = ax().copyAttributeValue(window.element(), "AXCloseButton");
    ASSERT_EQ(button.error, LYAXErrorSuccess);
    const LYAXElement close = button.value.value<LYAXElement>();
    EXPECT_EQ(ax().copyAttributeValue(close, "AXSubrole").value, "AXCloseButton");
    // The button and the window each refuse the action that the other one takes: the button cannot
    // be raised and the window cannot be pressed.
    EXPECT_EQ(ax().performAction(close, "AXRaise"), LYAXErrorActionUnsupported);
    EXPECT_EQ(ax().setAttributeValue(close, "AXMinimized", true), LYAXErrorAttributeUnsupported);
    EXPECT_EQ(ax().performAction(window.element(), "AXPress"), LYAXErrorActionUnsupported);
    EXPECT_EQ(ax().performAction(close, "AXPress"), LYAXErrorSuccess);
    EXPECT_TRUE(window.isClosed());
    EXPECT_FALSE(other.isClosed());
    // The button's element becomes invalid together with the window it belonged to.
    EXPECT_EQ(ax().performAction(close, "AXPress"), LYAXErrorInvalidUIElement);

    SimWindow &palette = app.addWindow({.title = "Palette", .closeButton = false});
    EXPECT_EQ(ax().copyAttributeValue(palette.element(), "AXCloseButton").error, LYAXErrorNoValue);
}

TEST_F(SimAccessibilityTest, MultipleReadMarksFailedSlotsOrStopsAtTheFirst) {
    // Makes the second of the three names fail, so there is a good slot before it and a different
    // failure after it.
    window.setAttributeError("AXSubrole", LYAXErrorCannotComplete);
    const QStringList names{"AXPosition", "AXSubrole", "AXBogus"};
    // With false the call as a whole succeeds and the slots keep the order of the names; a failed
    // slot holds an LYAXErrorValue in place of its value.
    const LYAXValuesResult all = ax().copyMultipleAttributeValues(window.element(), names, false);
    ASSERT_EQ(all.error, LYAXErrorSuccess);
    ASSERT_EQ(all.values.size(), 3);
    EXPECT_EQ(all.values[0].toPointF(), QPointF(100, 120));
    EXPECT_EQ(all.values[1].value<LYAXErrorValue>().error, LYAXErrorCannotComplete);
    EXPECT_EQ(all.values[2].value<LYAXErrorValue>().error, LYAXErrorAttributeUnsupported);
    // With true the first failure becomes the error of the whole call: it is that of AXSubrole,
    // not the unsupported AXBogus that follows.
    EXPECT_EQ(ax().copyMultipleAttributeValues(window.element(), names, true).error, LYAXErrorCannotComplete);

    app.setMultipleReadSupported(false);
    EXPECT_EQ(ax().copyMultipleAttributeValues(window.element(), names, false).error,
              LYAXErrorNotImplemented);
}

TEST_F(SimAccessibilityTest, WindowNumberAndHitTestingFindTheSameWindow) {
    // The window spans 100 to 900 across and 120 to 720 down, so (150, 150) hits it, while (1000,
    // 900) further down is on the display but outside the window.
    const LYAXElementResult hit = ax().elementAtPosition(ax().systemWideElement(), 150, 150);
    ASSERT_EQ(hit.error, LYAXErrorSuccess);
    const LYAXElement hitWindow = ax().copyAttributeValue(hit.element, "AXWindow").value.value<LYAXElement>();
    EXPECT_EQ(ax().windowNumber(hitWindow).value, window.number());
    EXPECT_EQ(ax().pid(hit.element).value, app.pid());
    EXPECT_EQ(ax().elementAtPosition(ax().systemWideElement(), 1000, 900).error, LYAXErrorNoValue);

    // Without the lookup even a valid window's element gets LYAXErrorNotImplemented, so callers
    // have to expect that a number cannot be had.
    desktop().setWindowNumberLookupAvailable(false);
    EXPECT_FALSE(ax().windowNumberAvailable());
    EXPECT_EQ(ax().windowNumber(window.element()).error, LYAXErrorNotImplemented);
}

TEST_F(SimAccessibilityTest, ObserverHearsFocusChangesOnMainUntilItIsDestroyed) {
    SimWindow &second = app.addWindow({.title = "Second"});
    int error = -1;
    std::unique_ptr<LYAXObserver> observer = ax().createObserver(app.pid(), &error);
    ASSERT_TRUE(observer);
    std::vector<QString> heard;
    observer->onNotification = [&](const LYAXElement &element, const QString &name) {
        EXPECT_TRUE(LYIsMainThread());
        EXPECT_EQ(element, app.element());
        heard.push_back(name);
    };
    EXPECT_EQ(observer->addNotification(app.element(), "AXFocusedWindowChanged"), LYAXErrorSuccess);
    EXPECT_EQ(observer->addNotification(app.element(), "AXFocusedWindowChanged"),
              LYAXErrorNotificationAlreadyRegistered);

    // The second window has the focus at this point, so raising the first one is a real change of
    // focus.
    ax().performAction(window.element(), "AXRaise");
    EXPECT_TRUE(heard.empty()); // delivered on a later main turn
    dispatch().runUntilIdle();
    EXPECT_EQ(heard, std::vector<QString>{"AXFocusedWindowChanged"});

    second.raise();
    // The raise has happened but its notification has not been delivered yet; destroying the
    // observer now has to drop it, so the count stays at one.
    observer.reset();
    dispatch().runUntilIdle();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SimAccessibilityTest, EnhancedUserInterfaceIsAbsentUnlessTheApplicationHasIt) {
    EXPECT_EQ(ax().copyAttributeValue(app.element(), "AXEnhancedUserInterface").error,
              LYAXErrorAttributeUnsupported);
    // Once the application has the attribute it starts out true, so writing false is a visible
    // change.
    app.setEnhancedUserInterface(true);
    EXPECT_EQ(ax().setAttributeValue(app.element(), "AXEnhancedUserInterface", false), LYAXErrorSuccess);
    EXPECT_EQ(app.enhancedUserInterface(), false);
    EXPECT_EQ(app.writeCount("AXEnhancedUserInterface"), 1);
}

} // namespace
