#include "dockpreview/DockPreviewFixture.h"

namespace {

class DockPreviewInputTest : public DockPreviewFixture {};

TEST_F(DockPreviewInputTest, ThePointerIsWatchedOnlyWhenIconsHaveActionsOrAPreviewIsUp) {
    EXPECT_FALSE(preview.needsPointer()) << "defaults, nothing shown";
    configure("iconScrollDown", "next");
    EXPECT_TRUE(preview.needsPointer());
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
    EXPECT_TRUE(preview.mousePairs().contains(0));
    EXPECT_TRUE(preview.needsPointer()) << "until the up arrives";
    configure("enabled", false);
    EXPECT_TRUE(
        preview.handlePointerEvent(mouse(LYEventLeftMouseUp, notesIcon.center()), LYEventLeftMouseUp));
    settle();
    EXPECT_TRUE(preview.mousePairs().isEmpty());
    EXPECT_FALSE(notes.isHidden());
}

TEST_F(DockPreviewInputTest, ARightClickFarAwayClosesThePreviewAndReachesItsTarget) {
    open();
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
    preview.observerTarget(std::nullopt, preview.presenter().panelCG().center(), false);
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyDown(48), LYEventKeyDown));
    EXPECT_EQ(preview.selected(), 1);
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyUp(48), LYEventKeyUp));
    EXPECT_FALSE(preview.handleGlobalEvent(SimKeyUp(48), LYEventKeyUp)) << "one up per consumed down";
    EXPECT_FALSE(preview.handleGlobalEvent(SimKeyDown(48, LYEventFlagControl), LYEventKeyDown));
    EXPECT_TRUE(preview.handleGlobalEvent(SimKeyDown(53, LYEventFlagShift), LYEventKeyDown));
    EXPECT_FALSE(preview.interactionActive());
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
    dispatch().advance(2);
    settle();
    EXPECT_NE(focusedWindow(), before) << "one step to the second window, not back again";
    EXPECT_EQ(focusedWindow(), second->number());
}

TEST_F(DockPreviewInputTest, ClickingACardActivatesItsWindowAndCloses) {
    open();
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

} // namespace
