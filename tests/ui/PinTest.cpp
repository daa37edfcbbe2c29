/*
 * Checks that a widget handed to QYPlace, QYStretch or QYPin becomes a child of the given parent
 * and sits where its anchor says, both at once and after the parent resizes. A frame from QYPlace
 * stays fixed, insets from QYStretch follow the parent's size, and QYPin takes an anchor whose
 * unset fields decide which edges the view follows. The later tests vary the parent's state around
 * the call: hidden or shown, resized before it shows, or replaced by another parent.
 */
#include "UiFixture.h"
#include "ui/QYPin.h"

#include <QLabel>

namespace {

using PinTest = UiTest;

TEST_F(PinTest, PlacedViewKeepsItsFrameAndStretchedViewFollowsTheParent) {
    QWidget parent;
    parent.resize(400, 300);
    // Made without a parent: the pin call reparents it, and from then on the parent on the stack
    // deletes it.
    auto *placed = new QWidget;
    auto *stretched = new QWidget;
    QYPlace(placed, &parent, 14, 130, 208, 34);
    // The numbers are insets in the order left, top, right, bottom. At 400 by 300 the view is 143
    // by 260, at 900 by 640 it is 643 by 600.
    QYStretch(stretched, &parent, 237, 10, 20, 30);
    parent.show();

    EXPECT_EQ(placed->parentWidget(), &parent);
    EXPECT_TRUE(placed->isVisible());
    EXPECT_EQ(placed->geometry(), QRect(14, 130, 208, 34));
    EXPECT_EQ(stretched->geometry(), QRect(237, 10, 400 - 237 - 20, 300 - 10 - 30));

    parent.resize(900, 640);
    EXPECT_EQ(placed->geometry(), QRect(14, 130, 208, 34));
    EXPECT_EQ(stretched->geometry(), QRect(237, 10, 900 - 237 - 20, 640 - 10 - 30));

    // Smaller than the insets: the view collapses instead of turning inside out.
    parent.resize(200, 20);
    // The plain sums are 200 - 237 - 20 = -57 and 20 - 10 - 30 = -20, so both sides have to be
    // held at zero.
    EXPECT_EQ(stretched->size(), QSize(0, 0));
}

TEST_F(PinTest, AnchorsToTrailingAndBottomEdgesFollowResizes) {
    struct Case {
        const char *name;
        QYAnchor anchor;
        QRect at500x400;
        QRect at700x600;
    };
    // With right and width set but left open, x comes from the trailing edge: 500 - 24 - 140 =
    // 336, then 700 - 24 - 140 = 536. Bottom and height give y the same way: 400 - 4 - 28 = 368,
    // then 568.
    const Case cases[] = {
        {"right and top, fixed size",
         {.top = 26, .right = 24, .width = 140, .height = 34},
         QRect(336, 26, 140, 34),
         QRect(536, 26, 140, 34)},
        {"left, right, bottom, height",
         {.left = 4, .right = 4, .bottom = 4, .height = 28},
         QRect(4, 368, 492, 28),
         QRect(4, 568, 692, 28)},
        {"left, top, right, height",
         {.left = 24, .top = 103, .right = 24, .height = 142},
         QRect(24, 103, 452, 142),
         QRect(24, 103, 652, 142)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(500, 400);
        auto *view = new QWidget;
        QYPin(view, &parent, c.anchor);
        // The parent is still hidden here, so the pin call itself has to set the geometry without
        // waiting for a resize event.
        EXPECT_EQ(view->geometry(), c.at500x400);
        parent.show();
        parent.resize(700, 600);
        EXPECT_EQ(view->geometry(), c.at700x600);
    }
}

TEST_F(PinTest, ParentResizedBeforeItIsShownLaysOutWhenShownOrGrabbed) {
    // A hidden widget gets its resize event only when shown or rendered.
    for (const bool grab : {false, true}) {
        SCOPED_TRACE(grab ? "grabbed" : "shown");
        QWidget parent;
        auto *page = new QWidget;
        QYStretch(page, &parent, 0, 0, 0, 0);
        parent.resize(760, 590);
        if (grab)
            parent.grab();
        else
            parent.show();
        EXPECT_EQ(page->geometry(), QRect(0, 0, 760, 590));
    }
}

TEST_F(PinTest, PinningAgainReplacesTheAnchorAndMovingAwayEndsIt) {
    QWidget first, second;
    first.resize(300, 300);
    second.resize(300, 300);
    first.show();
    second.show();
    auto *view = new QWidget;
    QYStretch(view, &first, 10, 10, 10, 10);
    // If the earlier stretch were still in force, the resize to 500 by 500 would make the view 480
    // by 480.
    QYPlace(view, &first, 5, 6, 7, 8);
    first.resize(500, 500);
    EXPECT_EQ(view->geometry(), QRect(5, 6, 7, 8));

    QYPlace(view, &second, 1, 2, 30, 40);
    first.resize(100, 100);
    EXPECT_EQ(view->parentWidget(), &second);
    EXPECT_EQ(view->geometry(), QRect(1, 2, 30, 40));
}

TEST_F(PinTest, ViewAddedToAShownParentIsVisibleUnlessHiddenOnPurpose) {
    QWidget parent;
    parent.resize(200, 200);
    parent.show();
    auto *shown = new QWidget;
    auto *hidden = new QWidget;
    // An explicit hide before pinning has to survive it, while a view nobody hid is shown although
    // its parent was already visible.
    hidden->hide();
    QYPlace(shown, &parent, 0, 0, 10, 10);
    QYPlace(hidden, &parent, 0, 0, 10, 10);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

// Only an anchor that leaves the size open lets a label take its content's
// size when it shows; a full frame is kept as given.
TEST_F(PinTest, AnAnchorThatLeavesTheSizeOpenSizesTheViewToItsContent) {
    QWidget parent;
    parent.resize(400, 300);
    auto *open = new QLabel(QStringLiteral("切换、归位，专注当下 — a longer line of text"));
    auto *framed = new QLabel(open->text());
    QYPin(open, &parent, {.left = 10, .top = 20});
    QYPlace(framed, &parent, 10, 60, 50, 18);
    parent.show();
    EXPECT_EQ(open->geometry(), QRect(QPoint(10, 20), open->sizeHint()));
    EXPECT_EQ(framed->geometry(), QRect(10, 60, 50, 18));
}

} // namespace
