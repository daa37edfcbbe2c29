#include "focus/FDDesktopScreens.h"
#include "focus/FDPointerHit.h"
#include "focus/FDPointerProbes.h"
#include "focus/FocusWorld.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"

namespace {

using State = FDPlanRecorder::State;

TEST(FocusPointerHit, TheKindOfWhatWasHit) {
    struct Case {
        const char *bundle, *element, *window;
        FDPointerKind kind;
    } const cases[] = {
        {"com.apple.finder", "AXGroup", "AXScrollArea", FDPointerKind::Desktop},
        {"com.apple.finder", "AXImage", "AXScrollArea", FDPointerKind::Desktop},
        {"com.apple.finder", "AXMenuItem", "AXScrollArea", FDPointerKind::None},
        {"com.apple.dock", "AXDockItem", "", FDPointerKind::None},
        {"com.apple.finder", "AXGroup", "AXWindow", FDPointerKind::Window},
        {"com.other", "AXGroup", "AXScrollArea", FDPointerKind::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FDPointerHitKind(c.bundle, c.element, c.window), c.kind) << c.bundle << " " << c.element;
}

// The owner of a press: the program's click-through panel 90 is passed over
// without hiding what lies below it.
TEST(FocusPointerHit, TheOwnerRowPassesOverIgnoredWindows) {
    auto row = [](quint32 id, qint32 pid, QRectF frame) {
        return QVariantMap{{LYWindowNumberKey, id},
                           {LYWindowOwnerPIDKey, pid},
                           {LYWindowLayerKey, 0},
                           {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, frame.x()},
                                                           {LYWindowBoundsYKey, frame.y()},
                                                           {LYWindowBoundsWidthKey, frame.width()},
                                                           {LYWindowBoundsHeightKey, frame.height()}}}};
    };
    const QVariantList rows{row(90, 5, QRectF(0, 0, 300, 200)), row(1, 5, QRectF(0, 0, 100, 100)),
                            row(2, 10, QRectF(0, 0, 300, 200))};
    EXPECT_EQ(FDPointerOwnerRow(rows, {90}, QPointF(50, 50))->id, 1u);
    EXPECT_EQ(FDPointerOwnerRow(rows, {90}, QPointF(150, 150))->pid, 10);
    EXPECT_EQ(FDPointerOwnerRow(rows, {90}, QPointF(100, 100))->id, 2u)
        << "right and bottom edges are outside";
    EXPECT_FALSE(FDPointerOwnerRow(rows, {90}, QPointF(300, 10)));
}

TEST(FocusPointerHit, TheContextUnderAPress) {
    FDScreenContext right{.id = "2", .cg = QRectF(0, 0, 1920, 1080)};
    FDScreenContext left{.id = "1", .cg = QRectF(-1512, 98, 1512, 982)};
    FDScreenContext background{.id = "2:21", .cg = QRectF(0, 0, 1920, 1080), .isCurrent = false};
    const QList<FDScreenContext> contexts{background, right, left};
    EXPECT_EQ(FDScreenAtPoint(contexts, QPointF(-100, 200)), "1");
    EXPECT_EQ(FDScreenAtPoint(contexts, QPointF(200, 200)), "2") << "never the background Space";
    EXPECT_EQ(FDScreenAtPoint(contexts, QPointF(0, 200)), "2") << "the shared edge";
    EXPECT_EQ(FDScreenAtPoint(contexts, QPointF(-100, 50)), std::nullopt) << "the gap above the left display";
    EXPECT_EQ(FDScreenAtPoint(contexts, QPointF(qQNaN(), 10)), std::nullopt);
}

// The window a press would activate, from the cached pointer stack alone.
TEST(FocusPointerHit, ThePredictedActivationIsAnotherProcessesOpaqueNormalWindow) {
    constexpr qint32 own = 5;
    const FDWindowRow ownWindow{.id = 1, .pid = own, .rect = QRectF(20, 20, 40, 40), .onScreen = true};
    const FDWindowRow other{.id = 2, .pid = 10, .rect = QRectF(0, 0, 100, 100), .onScreen = true};
    auto front = [&](FDWindowRow row) {
        row.id = 3;
        row.rect = QRectF(20, 20, 40, 40);
        row.onScreen = true;
        return FDWindowStack{row, other};
    };
    auto predicted = [&](const FDWindowStack &stack, QPointF point, const QSet<quint32> &ignored = {}) {
        const std::optional<FDWindowRow> target = FDPointerActivationTarget(stack, ignored, point, own);
        return target ? target->id : 0u;
    };
    const FDWindowStack stack{ownWindow, other};
    EXPECT_EQ(predicted(stack, QPointF(30, 30)), 0u) << "the program's own window is in front";
    EXPECT_EQ(predicted(stack, QPointF(10, 10)), 2u);
    EXPECT_EQ(predicted(stack, QPointF(30, 30), {1}), 2u) << "an ignored own window is passed over";
    EXPECT_EQ(predicted(stack, QPointF(100, 50)), 0u) << "right edge outside, no window there";

    const struct {
        const char *what;
        FDWindowRow row;
        quint32 predicted;
    } cases[] = {
        {"own pop-up menu", {.pid = own, .layer = 101}, 0},
        {"floating panel", {.pid = 11, .layer = 3}, 0},
        {"translucent window", {.pid = 11, .alpha = 0.5}, 0},
        {"off screen", {.pid = 11}, 2},
        {"alpha 0", {.pid = 11, .alpha = 0}, 2},
        {"opaque normal window", {.pid = 11}, 3},
    };
    for (const auto &c : cases) {
        FDWindowStack rows = front(c.row);
        if (QByteArray(c.what) == "off screen")
            rows.first().onScreen = false;
        EXPECT_EQ(predicted(rows, QPointF(30, 30)), c.predicted) << c.what;
    }
}

// A focus reaching a display clears its mark, unless Accessibility still
// reports the window that was the panel's anchor at the press and nothing
// was activated since.
TEST(FocusPointerHit, TheDesktopSetFollowsTheFocusExceptRightAfterTheClick) {
    auto context = [](const char *id, QRectF cg) { return FDScreenContext{.id = id, .cg = cg}; };
    const QList<FDScreenContext> contexts{context("1", QRectF(0, 0, 1000, 800)),
                                          context("2", QRectF(1000, 0, 1000, 800))};
    const FDWindowRow onTwo{.id = 7, .pid = 3, .rect = QRectF(1100, 100, 300, 300), .onScreen = true};
    const FDWindowRow spanning{.id = 8, .pid = 3, .rect = QRectF(900, 100, 300, 300), .onScreen = true};
    EXPECT_EQ(FDDesktopScreensAfterFocus({"1", "2", "99"}, onTwo, contexts), QSet<QString>{"1"});
    EXPECT_EQ(FDDesktopScreensAfterFocus({"1", "2"}, spanning, contexts), QSet<QString>{});

    const QHash<QString, FDPointerContext> evidence{{"2", {.anchorID = 7, .activation = 4}}};
    EXPECT_EQ(FDReconciledDesktops({"2"}, onTwo, contexts, evidence, 4), QSet<QString>{"2"})
        << "lagging focus";
    EXPECT_EQ(FDReconciledDesktops({"2"}, onTwo, contexts, evidence, 5), QSet<QString>{})
        << "activated since";
    FDWindowRow sibling = onTwo;
    sibling.id = 9;
    EXPECT_EQ(FDReconciledDesktops({"2"}, sibling, contexts, evidence, 4), QSet<QString>{});
    EXPECT_EQ(FDReconciledDesktops({"2"}, std::nullopt, contexts, evidence, 9), QSet<QString>{"2"});
}

// One hit test runs at a time; presses meanwhile wait, the newest replacing
// the older, and the same press reported twice counts once.
TEST(FocusPointerProbes, OneHitTestAtATimeAndTheNewestPressWaits) {
    FDPointerProbes probes;
    EXPECT_TRUE(probes.press(7));
    EXPECT_FALSE(probes.press(7)) << "the tap and a monitor report one press";
    EXPECT_TRUE(probes.press(0));
    EXPECT_TRUE(probes.press(0)) << "without a timestamp a press is always new";

    probes.queue("A", QPointF(1, 1));
    const std::optional<FDPointerProbes::Probe> first = probes.take();
    ASSERT_TRUE(first);
    probes.queue("A", QPointF(2, 2));
    probes.queue("B", QPointF(3, 3));
    EXPECT_FALSE(probes.take()) << "one at a time";
    EXPECT_FALSE(probes.finished(*first, false)) << "a newer press came: no retry";
    const std::optional<FDPointerProbes::Probe> newest = probes.take();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->screenID, "B");
    EXPECT_EQ(newest->serial, 3u);
    EXPECT_FALSE(probes.take()) << "the older waiting press was replaced";
}

// A hit that did not apply is tried once more, only while it is still the
// newest press of the epoch; a new epoch drops what waits and refuses what runs.
TEST(FocusPointerProbes, AHitThatDidNotApplyIsTriedOnceMoreWhileNothingNewerCame) {
    FDPointerProbes probes;
    probes.queue("A", QPointF(1, 1));
    const std::optional<FDPointerProbes::Probe> probe = probes.take();
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probes.finished(*probe, false));
    ASSERT_TRUE(probes.retry(*probe));
    const std::optional<FDPointerProbes::Probe> again = probes.take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->attempt, 1);
    EXPECT_EQ(again->serial, probe->serial);
    EXPECT_FALSE(probes.finished(*again, false)) << "once only";

    probes.queue("A", QPointF(1, 1));
    EXPECT_FALSE(probes.finished(*probes.take(), true)) << "applied";

    probes.queue("A", QPointF(1, 1));
    const std::optional<FDPointerProbes::Probe> overtaken = probes.take();
    EXPECT_TRUE(probes.finished(*overtaken, false));
    probes.queue("B", QPointF(2, 2));
    EXPECT_FALSE(probes.retry(*overtaken)) << "a newer press came during the 60 ms";
    const std::optional<FDPointerProbes::Probe> running = probes.take();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->screenID, "B");

    probes.queue("C", QPointF(3, 3));
    probes.invalidate();
    EXPECT_FALSE(probes.current(running->epoch, probes.serial()));
    EXPECT_FALSE(probes.finished(*running, false)) << "a hit of the old epoch is not tried again";
    EXPECT_FALSE(probes.take()) << "the waiting press went with its epoch";
}

// The Finder runs, so its desktop lies behind every window of the
// two-display world.
class PointerPressesTest : public FocusWorld {
  protected:
    PointerPressesTest() { dispatch().runUntilIdle(); }
    int hitTests() { return dispatch().drain(LYFocusDimmer::kPointerQueueLabel); }

    SimApplication &finder = desktop().launchApplication({"com.apple.finder", "Finder"});
};

// One physical press reported by the tap and a monitor is probed once; a
// desktop click marks its display and withdraws its panel at once, and the
// mark holds while Accessibility still reports the old focus; a press on a
// window clears it.
TEST_F(PointerPressesTest, ADesktopClickWithdrawsItsDisplayUntilAWindowIsPressed) {
    started();
    const quint64 serial = dimmer->pointerSerial();
    dimmer->observePointerDown(QPointF(1400, 900), 1234);
    dimmer->observePointerDown(QPointF(1400, 900), 1234);
    EXPECT_EQ(dimmer->pointerSerial(), serial + 1);
    EXPECT_EQ(hitTests(), 1);
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer->desktopScreens(), QSet<QString>{laptopShown()});
    EXPECT_EQ(recorder->withdrawnContexts(), QStringList{laptopShown()}) << "no wait for the focus";
    for (int i = 0; i < 3; ++i) {
        dispatch().advance(0.2);
        settle();
    }
    EXPECT_EQ(dimmer->desktopScreens(), QSet<QString>{laptopShown()});
    for (const FDPlanEntry &entry : recorder->plan())
        EXPECT_NE(entry.screenID, laptopShown()) << "the clicked display is left out";

    dimmer->observePointerDown(QPointF(300, 300), 1300); // on the document
    EXPECT_EQ(hitTests(), 1);
    settle();
    EXPECT_TRUE(dimmer->desktopScreens().isEmpty());
    EXPECT_EQ(recorder->plan().first(), under(laptopShown(), *document));
}

// The dimmer's own monitor sees a click on the viewer: the pre-fade toward
// it starts at the press, and the tap's report of the same press is no
// second probe. A mouse move, a stale stack or an active window switcher
// predict nothing.
TEST_F(PointerPressesTest, APressOnAnotherWindowIsPreparedBeforeItsActivation) {
    started();
    SimEventTap &tap = desktop().eventTap();
    const QPointF onViewer = viewerWindow->frame().center();
    tap.inject(SimMouse(LYEventMouseMoved, onViewer));
    EXPECT_TRUE(recorder->preparedTargets().isEmpty());

    const quint64 serial = dimmer->pointerSerial();
    InputEvent press = SimMouse(LYEventLeftMouseDown, onViewer);
    press.timestamp = 4321;
    tap.inject(press);
    ASSERT_EQ(recorder->preparedTargets().size(), 1);
    EXPECT_EQ(recorder->preparedTargets().first().id, viewerWindow->number());
    dimmer->observePointerDown(onViewer, 4321); // the tap's report
    EXPECT_EQ(dimmer->pointerSerial(), serial + 1);
    EXPECT_EQ(hitTests(), 1);
    tap.inject(SimMouse(LYEventLeftMouseUp, onViewer));
    settle();

    dimmer->setWindowSwitcherActive(true);
    dimmer->preparePointerDown(onViewer);
    dimmer->setWindowSwitcherActive(false);
    settle();
    dimmer->windowServerChanged(true, true); // the stack is outdated
    dispatch().advance(0.8);
    dimmer->preparePointerDown(onViewer);
    EXPECT_EQ(recorder->preparedTargets().size(), 1);

    dimmer->stop();
    EXPECT_EQ(tap.monitorCount(), 0);
}

// Started with the Finder in front, the dimmer probes where the pointer rests
// as if it were pressed there; with another application in front it does not.
TEST_F(PointerPressesTest, AStartWithTheFinderInFrontProbesThePointer) {
    desktop().eventTap().setPointerLocation(QPointF(1400, 900)); // the laptop's desktop
    started();
    EXPECT_EQ(dimmer->pointerSerial(), 0u) << "the editor is in front";
    dimmer->stop();

    finder.activate();
    dispatch().runUntilIdle();
    dimmer->start();
    EXPECT_EQ(dimmer->pointerSerial(), 1u);
    EXPECT_EQ(hitTests(), 1);
    settle();
    EXPECT_EQ(dimmer->desktopScreens(), QSet<QString>{laptopShown()});
}

// Only the newest press of the current epoch counts.
TEST_F(PointerPressesTest, StaleHitsAreRefused) {
    started();
    dimmer->observePointerDown(QPointF(1400, 900), 1);
    dimmer->observePointerDown(QPointF(1400, 900), 2);
    const quint64 serial = dimmer->pointerSerial(), epoch = dimmer->pointerEpoch();
    EXPECT_FALSE(dimmer->applyPointerKind(FDPointerKind::Desktop, laptopShown(), epoch, serial - 1));
    EXPECT_FALSE(dimmer->applyPointerKind(FDPointerKind::Desktop, laptopShown(), epoch - 1, serial));
    dimmer->setWindowSwitcherActive(true);
    EXPECT_FALSE(dimmer->applyPointerKind(FDPointerKind::Desktop, laptopShown(), epoch, serial));
    dimmer->setWindowSwitcherActive(false);
    EXPECT_FALSE(dimmer->applyPointerKind(FDPointerKind::Desktop, laptopOther(), epoch, serial))
        << "a Space not shown";
    EXPECT_TRUE(dimmer->desktopScreens().isEmpty());
    EXPECT_TRUE(dimmer->applyPointerKind(FDPointerKind::Desktop, laptopShown(), epoch, serial));
}

// With the focus read stuck behind a slow application, a press whose first
// hit test finds nothing is retried by itself 60 ms later and marks its
// display well within half a second: two hit tests, the press's serial.
TEST_F(PointerPressesTest, TheRetryComesByItselfWhileTheReadQueueIsBlocked) {
    started();
    editor.setLatency(2);
    dimmer->windowGeometryDidChange();
    ASSERT_EQ(readsWaiting(), 1) << "the read queue is held";
    finder.setLatency(0.05); // over the hit test's 0.03 s time-out
    const double pressed = dispatch().uptime();
    dimmer->observePointerDown(QPointF(1400, 900), 77);
    const quint64 serial = dimmer->pointerSerial();
    EXPECT_EQ(hitTests(), 1);
    dispatch().runUntilIdle();
    EXPECT_TRUE(dimmer->desktopScreens().isEmpty());
    finder.setLatency(0);
    dispatch().advance(0.06);
    EXPECT_EQ(hitTests(), 1) << "the retry";
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer->desktopScreens(), QSet<QString>{laptopShown()});
    EXPECT_LT(dispatch().uptime() - pressed, 0.5);
    EXPECT_EQ(dimmer->pointerSerial(), serial);
    EXPECT_EQ(readsWaiting(), 1) << "still held";
}

} // namespace
