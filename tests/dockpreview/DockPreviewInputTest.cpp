/*
 * Feeds pointer and key events straight into a started Dock preview and checks what it swallows,
 * what it lets through and what then happens to the simulated windows. A handler returning true
 * has kept the event from its target, and a swallowed down obliges the preview to swallow the
 * matching up. Handlers mostly just start work, so tests call settle() or advance time before
 * looking at windows. Where a test loops over cases, they share one desktop and each round has to
 * leave it ready for the next.
 */
#include "dockpreview/DockPreviewFixture.h"
#include "platform/VirtualKeys.h"
#include "preview/LYPreviewPanel.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

namespace {

class DockPreviewInputTest : public DockPreviewFixture {};

TEST_F(DockPreviewInputTest, ThePointerIsWatchedOnlyWhenIconsHaveActionsOrAPreviewIsUp) {
    EXPECT_FALSE(preview.needsPointer()) << "defaults, nothing shown";
    configure("iconScrollDown", "next");
    EXPECT_TRUE(preview.needsPointer());
    // Taken back before opening, so that the shown preview is the only reason left to watch the
    // pointer.
    configure("iconScrollDown", "none");
    open();
    EXPECT_TRUE(preview.needsPointer());
}

TEST_F(DockPreviewInputTest, AClickOnTheFrontmostApplicationsIconHidesItAtTheUp) {
    configure("clickBehavior", 2);
    settle();
    EXPECT_TRUE(
        preview.handlePointerEvent(mouse(LYEventLeftMouseDown, notesIcon.center()), LYEventLeftMouseDown));
    EXPECT_FALSE(notes.isHidden()) << "the action waits for the up";
    EXPECT_TRUE(
        preview.handlePointerEvent(mouse(LYEventLeftMouseUp, notesIcon.center()), LYEventLeftMouseUp));
    settle();
    EXPECT_TRUE(notes.isHidden());
    // A swallowed down is remembered per button until its up arrives; an entry left behind would
    // swallow a later, unrelated up.
    EXPECT_TRUE(preview.mousePairs().isEmpty());

    EXPECT_FALSE(preview.handlePointerEvent(
        mouse(LYEventLeftMouseDown, notesIcon.center(), LYEventFlagCommand), LYEventLeftMouseDown))
        << "a click with Command is the Dock's";
}

TEST_F(DockPreviewInputTest, ACancelBetweenDownAndUpSwallowsTheUpAndRunsNothing) {
    configure("clickBehavior", 3);
    settle();
    ASSERT_TRUE(
        preview.handlePointerEvent(mouse(LYEventLeftMouseDown, notesIcon.center()), LYEventLeftMouseDown));
    const quint64 pointerGeneration = preview.pointerGeneration();
    preview.cancel();
    EXPECT_FALSE(preview.hasClickRequest());
    EXPECT_GT(preview.pointerGeneration(), pointerGeneration);
    // The cancel drops the action but keeps the pair for button 0, the left one. The Dock never
    // saw the down, so it must not see the up either.
    EXPECT_TRUE(preview.mousePairs().contains(0));
    EXPECT_TRUE(preview.needsPointer()) << "until the up arrives";
    // Even switching the feature off in between does not release the pair; the up below is still
    // swallowed.
    configure("enabled", false);
    EXPECT_TRUE(
        preview.handlePointerEvent(mouse(LYEventLeftMouseUp, notesIcon.center()), LYEventLeftMouseUp));
    settle();
    EXPECT_TRUE(preview.mousePairs().isEmpty());
    EXPECT_FALSE(notes.isHidden());
}

TEST_F(DockPreviewInputTest, ARightClickFarAwayClosesThePreviewAndReachesItsTarget) {
    open();
    // The point is away from both icon and panel, so the click closes the preview and returns
    // false to go on to whatever it was aimed at.
    EXPECT_FALSE(preview.handlePointerEvent(mouse(LYEventRightMouseDown, QPointF(-10000, -10000)),
                                            LYEventRightMouseDown));
    EXPECT_FALSE(preview.interactionActive());
    EXPECT_FALSE(preview.presenter().panelVisible());
}

TEST_F(DockPreviewInputTest, KeysActOnlyOverThePanelButEscapeAlwaysCloses) {
    open();
    EXPECT_FALSE(preview.handleGlobalEvent(SimKeyDown(48), LYEventKeyDown)) << "the pointer is on the icon";
    // Over the panel itself.
    tap.inject(SimMouse(LYEventMouseMoved, preview.presenter().panelCG().center()));
    // The preview learns where the pointer is from the observer as well as from the tap, so both
    // are told it has left the icon for the panel.
    preview.observerTarget(std::nullopt, preview.presenter().panelCG().center(), false);
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyDown(48), LYEventKeyDown));
    EXPECT_EQ(preview.selected(), 1);
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyUp(48), LYEventKeyUp));
    EXPECT_FALSE(preview.handleGlobalEvent(SimKeyUp(48), LYEventKeyUp)) << "one up per consumed down";
    // With Control held the same key is passed on, even over the panel.
    EXPECT_FALSE(preview.handleGlobalEvent(SimKeyDown(48, LYEventFlagControl), LYEventKeyDown));
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyDown(53, LYEventFlagShift), LYEventKeyDown));
    EXPECT_FALSE(preview.interactionActive());
    // The preview is already closed here, yet the up is still swallowed because its down was.
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyUp(53), LYEventKeyUp));
}

TEST_F(DockPreviewInputTest, TwoScrollsWithinATenthOfASecondAreBothSwallowedButActOnce) {
    configure("iconScrollDown", "next");
    const quint32 before = focusedWindow();
    EXPECT_FALSE(preview.handlePointerEvent(scroll(0, notesIcon.center()), LYEventScrollWheel)) << "no delta";
    EXPECT_TRUE(preview.handlePointerEvent(scroll(-3, notesIcon.center()), LYEventScrollWheel));
    dispatch().advance(0.05);
    EXPECT_TRUE(preview.handlePointerEvent(scroll(-3, notesIcon.center()), LYEventScrollWheel));
    settle();
    // Gives a wrongly deferred second step time to happen before the focus is read.
    dispatch().advance(2);
    settle();
    EXPECT_NE(focusedWindow(), before) << "one step to the second window, not back again";
    EXPECT_EQ(focusedWindow(), second->number());
}

TEST_F(DockPreviewInputTest, ClickingACardActivatesItsWindowAndCloses) {
    open();
    // The index is looked up by title, since the order of the cards need not be the order in which
    // the fixture added the windows.
    const qint64 index =
        preview.items().indexOf(*std::find_if(preview.items().begin(), preview.items().end(),
                                              [&](const auto &item) { return item->title == "一"; }));
    preview.clickedWindow(index);
    settle();
    dispatch().advance(2);
    settle();
    EXPECT_EQ(focusedWindow(), first->number());
    EXPECT_FALSE(preview.interactionActive());
    EXPECT_FALSE(preview.presenter().panelVisible());
}

// The selection may move on before the window action completes: the card
// acted on goes, the card the user moved to stays selected.
TEST_F(DockPreviewInputTest, CommandWAndCommandMRemoveTheCardTheyActedOn) {
    // Both cases end with two cards for different reasons. Closing takes the three windows down to
    // two for good; minimizing then removes one of those two cards only until the rescan returns
    // it.
    const struct {
        const char *name;
        quint16 key;
        qsizetype cardsAfterRescan;
    } cases[] = {{"close", LYKeyW, 2}, {"minimize", LYKeyM, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        restOnPanel();
        ASSERT_GE(preview.items().size(), 2);
        // Keys are noted before anything is pressed, because positions shift once a card goes.
        const QString acted = preview.items().at(0)->key;
        const QString chosen = preview.items().at(1)->key;
        press(c.key, LYEventFlagCommand);
        // Sent before settle() runs the queues, so the selection moves while the window action is
        // still under way.
        press(LYKeyRightArrow);
        settle();
        QStringList keys;
        for (const LYWindowItemRef &item : preview.items())
            keys << item->key;
        EXPECT_FALSE(keys.contains(acted));
        EXPECT_TRUE(keys.contains(chosen));
        ASSERT_TRUE(preview.isVisible());
        // Removing card 0 moves the chosen card from position 1 to 0, so the selection has to
        // follow the card and not its number.
        EXPECT_EQ(preview.items().at(preview.selected())->key, chosen);
        // The next rescan brings a minimized window back as a minimized card.
        wait(2.5);
        EXPECT_EQ(preview.items().size(), c.cardsAfterRescan);
        preview.cancel();
        // Reporting no target away from the Dock ends this hover. The next round's open() then
        // begins with a fresh arrival on the icon.
        tap.setPointerLocation(QPointF(700, 300));
        preview.observerTarget(std::nullopt, QPointF(700, 300), false);
        tap.setPointerLocation(notesIcon.center());
    }
}

// Click behaviour 1 on the frontmost application's icon minimizes its front
// window; with "clickSingleOnly" only when it has exactly one window, else it
// activates the application.
TEST_F(DockPreviewInputTest, ClickBehaviourOneMinimizesTheFrontWindowOrActivatesTheApplication) {
    configure("clickBehavior", 1);
    const quint32 front = focusedWindow();
    const struct {
        const char *name;
        bool singleOnly, oneWindow, minimizes;
    } cases[] = {
        {"three windows", false, false, true},
        {"three windows, one window only", true, false, false},
        {"one window, one window only", true, true, true},
    };
    // The case with one window comes last because it closes the other two, and nothing brings them
    // back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        configure("clickSingleOnly", c.singleOnly);
        if (c.oneWindow)
            for (SimWindow *window : {first, second, third})
                if (window->number() != front)
                    window->close();
        ASSERT_TRUE(preview.handlePointerEvent(mouse(LYEventLeftMouseDown, notesIcon.center()),
                                               LYEventLeftMouseDown));
        ASSERT_TRUE(
            preview.handlePointerEvent(mouse(LYEventLeftMouseUp, notesIcon.center()), LYEventLeftMouseUp));
        settle();
        // Looked up again by number, so the check is on the window that was in front before the
        // click.
        SimWindow *window = desktop().window(front);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->isMinimized(), c.minimizes);
        // Minimizing its front window must not cost Notes its place as the frontmost application.
        EXPECT_EQ(LYPlatform().workspace().frontmostProcessIdentifier(), notes.pid());
        // Undoes the click, so that the next case again starts with Notes frontmost and this
        // window open.
        window->setMinimized(false);
        notes.activate();
        settle();
    }
}

TEST_F(DockPreviewInputTest, LivePreviewFocusesTheChosenCardAndEscapeBringsBackTheOriginalWindow) {
    configure("live", true);
    const quint32 original = focusedWindow();
    // Shared with the callback because preview belongs to the fixture and outlives this test's
    // locals; a focus reported during teardown would otherwise write to a dead list.
    const auto previewed = std::make_shared<QList<quint32>>();
    preview.onPreviewFocus = [previewed](quint32 window, qint32) { *previewed << window; };
    open();
    restOnPanel();
    press(LYKeyRightArrow);
    settle();
    const quint32 chosen = preview.items().at(preview.selected())->windowID;
    EXPECT_NE(chosen, original);
    EXPECT_EQ(focusedWindow(), chosen);
    // Exactly one entry: the chosen window is focused once, not again on later updates.
    EXPECT_EQ(previewed->count(chosen), 1);
    press(LYKeyEscape);
    settle();
    EXPECT_FALSE(preview.interactionActive());
    EXPECT_EQ(focusedWindow(), original);
}

// A press on the program's own panel reaches Qt alone; while it is held no
// render rebuilds the card under it, so a long drag of the progress slider
// seeks, whether it starts before a window rescan falls due or while one is
// on its way.
TEST_F(DockPreviewInputTest, ALongDragOfTheMediaSliderOnThePanelSeeks) {
    SimMediaRemote &remote = desktop().mediaRemote();
    for (const bool duringRescan : {false, true}) {
        SCOPED_TRACE(duringRescan ? "pressed while a rescan is on its way" : "pressed before a rescan");
        // Each round expects exactly one seek, so the player starts afresh.
        remote.reset();
        remote.setNowPlaying({SimNowPlayingInfo("晨曲", "乐队", "专辑", 300, 0, 0), notes.pid(), false,
                              SimNowPlayingClient("com.example.Notes")});
        open();
        wait(0.1);
        QWidget *panel = preview.presenter().panel();
        // A QPointer becomes null when its widget is deleted, which is how the checks below notice
        // that the card was rebuilt.
        const QPointer<QSlider> slider = panel->findChild<QSlider *>("mediaProgress");
        ASSERT_TRUE(slider && slider->isEnabled());
        restOnPanel();
        if (duringRescan) {
            // Main alone runs: the rescan's scan waits in the catalog's queue.
            for (int i = 0; i < 60 && !preview.refreshInFlight(); ++i)
                dispatch().advance(0.05);
            ASSERT_TRUE(preview.refreshInFlight());
        }
        // Asks the style where the handle is drawn, since a press beside it would hit the groove
        // and not begin a drag.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.subControls = QStyle::SC_SliderHandle;
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QPoint from = slider->mapTo(panel, handle.center());
        // Half the slider's width is about half of the 300 s track, hence 150 below. The tolerance
        // of 30 is there because the handle's own width shortens its travel.
        const QPoint to = from + QPoint(slider->width() / 2, 0);
        QWindow *window = panel->windowHandle();
        ASSERT_TRUE(window);

        // Sent to the window and not to the slider, so Qt finds the widget under the pointer and
        // holds it for the drag as it would for a real press.
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        // The snapshot changes meanwhile (the play button's state) and rescans fall due.
        remote.setNowPlaying({SimNowPlayingInfo("晨曲", "乐队", "专辑", 300, 0, 1), notes.pid(), true,
                              SimNowPlayingClient("com.example.Notes")});
        wait(3);
        // Read before the release, since from then on a rebuild is allowed and may delete the
        // slider.
        const bool kept = slider;
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        settle();
        EXPECT_TRUE(kept) << "the card was rebuilt under the held button";
        ASSERT_EQ(remote.elapsedTimesSet().size(), 1);
        EXPECT_NEAR(remote.elapsedTimesSet().first(), 150, 30);
        // Longer than the one second between media snapshots, so the changed play state has had
        // its chance to redraw the card.
        wait(1.2);
        EXPECT_FALSE(slider) << "rebuilt once the button is let go";
        preview.cancel();
        tap.setPointerLocation(QPointF(700, 300));
        preview.observerTarget(std::nullopt, QPointF(700, 300), false);
        tap.setPointerLocation(notesIcon.center());
    }
}

// Over the media card a vertical swipe moves the selection by a row of the
// cards the panel shows for the same windows, not by one card.
TEST_F(DockPreviewInputTest, OverTheMediaCardAVerticalSwipeMovesByARowOfCards) {
    open();
    // Taken from the plain window cards first, as the measure for the media card opened later over
    // the same windows.
    const qint64 columns = preview.columns();
    ASSERT_GT(columns, 1) << "the three cards stand in one row";
    preview.cancel();
    tap.setPointerLocation(QPointF(700, 300));
    preview.observerTarget(std::nullopt, QPointF(700, 300), false);
    tap.setPointerLocation(notesIcon.center());
    // Set while no preview is up, so that the next open() shows the media card in place of the
    // window cards.
    desktop().mediaRemote().setNowPlaying({SimNowPlayingInfo("晨曲", "乐队", "专辑", 300, 0), notes.pid(),
                                           true, SimNowPlayingClient("com.example.Notes")});
    open();
    wait(0.1);
    ASSERT_TRUE(preview.presenter().panel()->findChild<QSlider *>("mediaProgress")) << "the media card";
    EXPECT_EQ(preview.columns(), columns);
    preview.mouseAction("down");
    // With three cards in one row, 3 % 3 is 0 and the selection comes round to where it began. A
    // step of a single card would have given 1.
    EXPECT_EQ(preview.selected(), columns % preview.items().size());
}

} // namespace
