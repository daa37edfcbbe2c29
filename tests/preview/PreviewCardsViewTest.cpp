/*
 * Drives a real cards view with synthetic input and compares what reaches a recording fake owner.
 * Each test fills the owner with windows, attaches it to the view and then builds the controls,
 * since the buttons are made from the owner's state at that moment. Input goes either to the view,
 * which finds the card under the point, or to a button, which reports to the owner it was built
 * for. The owner's record is then taken as a list of strings in call order. Several tests destroy
 * or replace the owner while the view and its buttons live on.
 */
#include "base/QYIsolatedName.h"
#include "preview/LYBuildPreviewControls.h"
#include "preview/LYPreviewCardButton.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/PreviewOwnerFake.h"
#include "support/LYTestFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTextDocument>
#include <QWheelEvent>
#include <memory>

namespace {

// Holds the owner and the view that the tests share. The view is made by one of the two builders
// below, so a test has to call one before it uses any other helper.
class PreviewCardsViewTest : public LYTestFixture {
  protected:
    // A Dock-style view of three cards in one row over the fake owner.
    void dockView(int count = 3) {
        // The windows and the row length have to be in place before the build at the end, which
        // lays out and creates the buttons from them.
        owner->windows = previewWindows(count);
        owner->perRow = 3;
        view = std::make_unique<LYPreviewCardsView>(QRect(0, 0, 900, 206));
        view->setOwner(owner.get());
        LYBuildPreviewControls(view.get(), owner.get());
    }

    // A picker over count windows in a room of 1600 x 900, showing the page
    // that starts at first.
    void pickerView(int count, qint64 first = 0) {
        owner->windows = previewWindows(count);
        const WindowPickerLayout layout = LYWindowPickerLayoutForItems(count, 120, 1600, 900);
        // Replacing the pointer destroys an earlier view together with its buttons, so a test can
        // call this repeatedly and start fresh each time.
        view = std::make_unique<LYPreviewCardsView>(
            QRect(0, 0, int(layout.panelWidth), int(layout.panelHeight)));
        view->setOwner(owner.get());
        // Style, layout and first index come before the build, because buttons are created just
        // for the page that is showing then.
        view->setWindowPickerStyle(true);
        view->setWindowPickerLayout(layout);
        view->setFirstVisibleIndex(first);
        LYBuildPreviewControls(view.get(), owner.get());
    }

    // Meaningful for cards on the shown page; the others have an empty rect, whose centre is the
    // view's top left corner.
    QPointF centreOf(qint64 index) const { return view->rects().at(index).center(); }

    // Sends the event straight to the view, past Qt's search for the child under the pointer, so
    // it arrives even where a button covers the card. Delivery is synchronous: the owner's record
    // is complete on return.
    void move(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void press(QPointF at, Qt::MouseButton button) {
        // The button is passed twice, as the one that changed and as part of the buttons now held.
        // No release follows, so whatever a test sees was triggered by the press alone.
        QMouseEvent event(QEvent::MouseButtonPress, at, view->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(view.get(), &event);
    }

    // The card and page buttons now over the view (old ones wait hidden for
    // their deletion).
    QList<LYPreviewCardButton *> cardButtons() const {
        QList<LYPreviewCardButton *> shown;
        // Asks for isHidden because isVisible is false for every child while the view itself is
        // not on screen. Children come in the order of creation, which lets tests use a position
        // in this list as a card's position on the page.
        for (LYPreviewCardButton *button : view->findChildren<LYPreviewCardButton *>())
            if (!button->isHidden())
                shown << button;
        return shown;
    }
    QPushButton *pageButton(const QString &label) const {
        for (QPushButton *button : view->findChildren<QPushButton *>())
            if (!button->isHidden() && button->accessibleName() == label)
                return button;
        // Null is an expected answer too: a picker with a single page has no such button.
        return nullptr;
    }

    // Declared before the view, so at the end of a test the view is destroyed first, while its
    // owner still exists.
    std::unique_ptr<PreviewOwnerFake> owner = std::make_unique<PreviewOwnerFake>();
    std::unique_ptr<LYPreviewCardsView> view;
};

TEST_F(PreviewCardsViewTest, HoverSelectsEachCardOnceUntilTheSelectionOrThePointerLeaves) {
    dockView();
    owner->selection = 0;
    // The second move stays on the same card and must add nothing: a move reports when the hovered
    // card changes or when the owner's selection is a different card.
    move(centreOf(1));
    move(centreOf(1) + QPointF(5, 5));
    // Taking the record also empties it, so each comparison covers just the calls since the last
    // one and would show an unexpected extra call.
    EXPECT_EQ(owner->take(), QStringList{"select 1 preview"});
    EXPECT_EQ(view->hoveredIndex(), 1);

    // The keys moved the selection away: coming back to the hovered card selects it again.
    owner->selection = 2;
    move(centreOf(1));
    EXPECT_EQ(owner->take(), QStringList{"select 1 preview"});

    // Between the cards nothing happens; leaving clears the hovered card, so
    // re-entering the selected card selects it once more.
    move(QPointF(2, 2));
    EXPECT_TRUE(owner->take().isEmpty());
    leave();
    EXPECT_EQ(view->hoveredIndex(), LYPreviewCardsView::NotFound);
    // Leaving forgets the hovered card but keeps the selection, so the next report comes from the
    // hover state and not from a changed selection.
    EXPECT_EQ(owner->selection, 1);
    move(centreOf(1));
    EXPECT_EQ(owner->take(), QStringList{"select 1 preview"});
}

TEST_F(PreviewCardsViewTest, ButtonsOnAndOffTheCards) {
    dockView();
    const QPointF outside(2, 2);
    // The card is selected before the button's action is reported, so the owner acts on the card
    // that was clicked. Outside the cards a left click does nothing, while right and middle are
    // still reported, without a selection.
    const struct {
        const char *name;
        bool onCard;
        Qt::MouseButton button;
        QStringList calls;
    } cases[] = {
        {"left on a card", true, Qt::LeftButton, {"select 2", "commit"}},
        {"left outside", false, Qt::LeftButton, {}},
        {"right on a card", true, Qt::RightButton, {"select 2", "mouse right"}},
        {"right outside", false, Qt::RightButton, {"mouse right"}},
        {"middle on a card", true, Qt::MiddleButton, {"select 2", "mouse middle"}},
        {"middle outside", false, Qt::MiddleButton, {"mouse middle"}},
        {"button 4", true, Qt::BackButton, {}},
        {"button 5", true, Qt::ForwardButton, {}},
    };
    for (const auto &c : cases) {
        // The rows share one owner and card 2 stays selected, yet each press on it selects again;
        // the once-per-card rule of hovering does not apply to clicks.
        press(c.onCard ? centreOf(2) : outside, c.button);
        EXPECT_EQ(owner->take(), c.calls) << c.name;
    }
}

// The card buttons cover most of a card: hover and the other buttons pass
// through them to the view; a left click is the button's own.
TEST_F(PreviewCardsViewTest, InputOverTheCardButtonsReachesTheView) {
    dockView();
    owner->selection = 0;
    // value() gives null for a missing position, so the assertion below can end the test cleanly.
    LYPreviewCardButton *button = cardButtons().value(1);
    ASSERT_NE(button, nullptr);
    // This point is in the button's coordinates. Read as view coordinates it would lie left of
    // card 1, so the expected index also proves that the position is mapped on the way to the
    // view.
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent moved(QEvent::MouseMove, inside, button->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &moved);
    QMouseEvent right(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(button, &right);
    EXPECT_EQ(owner->take(), (QStringList{"select 1 preview", "select 1", "mouse right"}));
}

TEST_F(PreviewCardsViewTest, ScrollStepsAreThrottledAndSmallOnesIgnored) {
    dockView();
    // A step needs a size of at least 0.8 and 0.125 s since the last accepted one. Counted from
    // the start, the accepted steps fall at 1, 1.125 and 1.25 s. The small ones at 1 s do not
    // start the wait, and the refused one at 1.0625 s does not restart it.
    const struct {
        double advance, delta;
        const char *reported; // nullptr: nothing
    } steps[] = {
        {1, 0.79, nullptr},
        {0, -0.79, nullptr},
        {0, 1.0, "mouse scrollUp"},
        {0.0625, 1.0, nullptr},
        {0.0625, -3, "mouse scrollDown"}, // 0.125 s after the first accepted step
        {0.0625, -3, nullptr},
        {0.0625, -0.8, "mouse scrollDown"},
    };
    for (const auto &step : steps) {
        dispatch().advance(step.advance);
        view->scrollWheel(step.delta);
        EXPECT_EQ(owner->take(), step.reported ? QStringList{step.reported} : QStringList())
            << "delta " << step.delta;
    }
    // The last row was accepted, so the time noted by the owner equals the present clock.
    EXPECT_EQ(owner->scrolledAt, LYUptime());

    // A wheel notch away from the user is one line up; a precise device's
    // points count as they are.
    dispatch().advance(1);
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &notch);
    dispatch().advance(1);
    QWheelEvent precise(QPointF(10, 10), QPointF(10, 10), QPoint(0, -2), QPoint(0, -240), Qt::NoButton,
                        Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(view.get(), &precise);
    dispatch().advance(1);
    // An angle of 60 is half a notch of 120, thus 0.5 of a line and below the 0.8 limit. The clock
    // was moved on by a second before it, so its size and not the throttle is what stops it.
    QWheelEvent halfNotch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 60), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &halfNotch);
    EXPECT_EQ(owner->take(), (QStringList{"mouse scrollUp", "mouse scrollDown"}));
}

TEST_F(PreviewCardsViewTest, SwipesByTheirLargerAxis) {
    dockView();
    // The horizontal axis has to be strictly larger to win. A tie goes to the vertical one, where
    // anything not above zero counts as down, so even 0, 0 gives "down".
    const struct {
        double x, y;
        const char *input;
    } swipes[] = {
        {1, 0, "left"}, {-1, 0, "rightSwipe"}, {0, 1, "up"},   {0, -1, "down"},
        {1, 1, "up"},   {-1, -1, "down"},      {0, 0, "down"},
    };
    for (const auto &swipe : swipes) {
        view->swipeWithEvent(swipe.x, swipe.y);
        EXPECT_EQ(owner->take(), QStringList{QString("mouse ") + swipe.input}) << swipe.x << "," << swipe.y;
    }

    // The toolkit's swipe gesture gives an angle: 0 right, 90 up, 180 left, 270 down.
    const struct {
        // The sign of x turns over between the two forms: 180 degrees points to negative x, yet it
        // reports "left" just as x = 1 does above.
        double angle;
        const char *input;
    } gestures[] = {{180, "left"}, {0, "rightSwipe"}, {90, "up"}, {270, "down"}};
    for (const auto &gesture : gestures) {
        QNativeGestureEvent event(Qt::SwipeNativeGesture, QPointingDevice::primaryPointingDevice(), 3,
                                  QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), gesture.angle,
                                  QPointF());
        QApplication::sendEvent(view.get(), &event);
        EXPECT_EQ(owner->take(), QStringList{QString("mouse ") + gesture.input}) << gesture.angle;
    }
}

TEST_F(PreviewCardsViewTest, AnOwnerThatIsGoneIsNeitherCalledNorDrawn) {
    dockView();
    // Taken while the owner lives, because the view's rects are empty once it is gone and has been
    // redrawn.
    const QPointF card = centreOf(1);
    LYPreviewCardButton *button = cardButtons().value(1);
    ASSERT_NE(button, nullptr);
    owner.reset();
    // Nobody told the view: it has to notice the owner's destruction by itself.
    EXPECT_EQ(view->owner(), nullptr);
    move(card);
    press(card, Qt::LeftButton);
    press(card, Qt::RightButton);
    // These calls have no expectations of their own, as there is no record left to read; getting
    // through them without touching the destroyed owner is the check.
    view->scrollWheel(5);
    view->swipeWithEvent(1, 0);
    view->changePageButton(1);
    button->click();
    // Drawn as an empty list: no hit rects any more.
    view->grab();
    EXPECT_TRUE(view->rects().isEmpty());
}

// An owner that ends the presentation from inside a click, destroying itself.
TEST_F(PreviewCardsViewTest, AnOwnerGoneDuringAClickIsNotCalledAgain) {
    dockView();
    struct SelfEnding : PreviewOwnerFake {
        std::unique_ptr<PreviewOwnerFake> *holder = nullptr;
        // Destroys the object whose method is running, so nothing here may use a member after the
        // reset. The caller has to look at its owner again before the next call.
        void select(qint64, bool) override { holder->reset(); }
    };
    auto ending = std::make_unique<SelfEnding>();
    ending->windows = owner->windows;
    ending->perRow = 3;
    // The holder must be the pointer that really owns the object, so ownership moves here first
    // and its address is handed over next.
    std::unique_ptr<PreviewOwnerFake> held(ending.release());
    static_cast<SelfEnding *>(held.get())->holder = &held;
    view->setOwner(held.get());
    press(centreOf(0), Qt::LeftButton); // commit would reach a destroyed owner
    EXPECT_EQ(held, nullptr);
}

TEST_F(PreviewCardsViewTest, PickerPagesOfNineteenWindows) {
    // A page holds 18 cards, so the nineteenth window is alone on the second page.
    const struct {
        qint64 first;
        QList<qint64> tags;
        bool previous, next;
        const char *pageCall;
    } pages[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, false, true, "page 1"},
        {18, {18}, true, false, "page -1"},
    };
    for (const auto &page : pages) {
        pickerView(19, page.first);
        QList<qint64> tags;
        for (LYPreviewCardButton *button : cardButtons()) {
            // Tags are positions in the whole list and not on the page: the lone card of the
            // second page has tag 18, not 0.
            tags << button->tag();
            EXPECT_EQ(QRectF(button->geometry()), view->rects().at(button->tag()).toRect());
        }
        EXPECT_EQ(tags, page.tags);
        // Only the shown page's cards can be hit.
        EXPECT_EQ(view->rects().size(), 19);
        // The list keeps one entry per window so that indexes stay valid; cards of other pages are
        // empty rects, 1 on the first page and 18 on the second.
        EXPECT_EQ(view->rects().count(QRectF()), 19 - page.tags.size());

        QPushButton *previous = pageButton("上一页窗口");
        QPushButton *next = pageButton("下一页窗口");
        ASSERT_TRUE(previous && next);
        EXPECT_EQ(previous->isEnabled(), page.previous);
        EXPECT_EQ(next->isEnabled(), page.next);
        EXPECT_EQ(previous->toolTip(), "上一页（Page Up）");
        EXPECT_EQ(next->toolTip(), "下一页（Page Down）");
        EXPECT_EQ(previous->accessibleDescription(), "上一页");
        EXPECT_EQ(next->accessibleDescription(), "下一页");
        EXPECT_EQ(previous->geometry(), QRect(view->width() - 128, view->height() - 46, 26, 26));
        EXPECT_EQ(next->geometry(), QRect(view->width() - 44, view->height() - 46, 26, 26));
        (page.next ? next : previous)->click();
        // A disabled button ignores click(), so the enabled one is used. The number reported is a
        // step forwards or backwards, not a page number.
        EXPECT_EQ(owner->take(), QStringList{page.pageCall});
    }

    // One page: no page buttons.
    pickerView(18);
    EXPECT_EQ(pageButton("下一页窗口"), nullptr);
    EXPECT_EQ(cardButtons().size(), 18);
}

TEST_F(PreviewCardsViewTest, CardButtonTextsAndValues) {
    pickerView(5);
    auto minimizedAndHidden = previewWindow("草稿", "文本编辑");
    minimizedAndHidden->minimized = true;
    minimizedAndHidden->hidden = true;
    auto hidden = previewWindow("终端 — zsh", "终端");
    hidden->hidden = true;
    // These replace the five windows the view was built with, so the buttons are out of date until
    // the loop below rebuilds them.
    owner->windows = {previewWindow("周报"), previewWindow("", "计算器"), minimizedAndHidden, hidden,
                      previewWindow("<b>x</b>", "浏览器")};
    owner->selection = 1;
    // A window without a title falls back to its application's name here, while the Dock text
    // leaves the title empty. A window that is both minimized and hidden is announced as minimized
    // alone.
    const struct {
        const char *toolTip, *label;
    } picker[] = {
        {"周报", "周报，备忘录"},
        {"计算器", "计算器，计算器"},
        {"草稿", "草稿，文本编辑，已最小化"},
        {"终端 — zsh", "终端 — zsh，终端，已隐藏"},
        {"<b>x</b>", "<b>x</b>，浏览器"},
    };
    const struct {
        const char *application, *title;
    } dock[] = {{"备忘录", "周报"},
                {"计算器", ""},
                {"文本编辑", "草稿"},
                {"终端", "终端 — zsh"},
                {"浏览器", "<b>x</b>"}};

    for (bool pickerStyle : {true, false}) {
        view->setWindowPickerStyle(pickerStyle);
        owner->perRow = 5;
        // Builds twice over the same view. The buttons of the first round are hidden by the second
        // build, which is why the count below stays at five.
        LYBuildPreviewControls(view.get(), owner.get());
        const QList<LYPreviewCardButton *> buttons = cardButtons();
        ASSERT_EQ(buttons.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Names in tool tips are drawn, each on one line of its own.
            const QString toolTip =
                pickerStyle ? QYIsolatedName(picker[i].toolTip)
                            : QYIsolatedName(dock[i].application) + " · " + QYIsolatedName(dock[i].title);
            const QString label =
                pickerStyle ? QString(picker[i].label) : QString(dock[i].application) + " · " + dock[i].title;
            // A tool tip that looks like markup is still shown as the text it is.
            QTextDocument shown;
            // Reads the tool tip as rich text, the way markup would be shown. Without escaping,
            // the last title would come out as a bare x.
            shown.setHtml(buttons[i]->toolTip());
            EXPECT_EQ(shown.toPlainText(), toolTip) << i;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(buttons[i]);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Button);
            EXPECT_EQ(accessible->text(QAccessible::Name), label) << i;
            EXPECT_EQ(accessible->text(QAccessible::Value), i == 1 ? "已选择" : "") << i;
        }
    }
}

TEST_F(PreviewCardsViewTest, CardButtonsReportToTheOwnerTheyWereBuiltFor) {
    dockView();
    const QList<LYPreviewCardButton *> buttons = cardButtons();
    ASSERT_EQ(buttons.size(), 3);
    // Below the 32-pt header: clicks on the icon and title reach the view.
    const QRectF card = view->rects().at(2);
    EXPECT_EQ(buttons[2]->geometry(), QRectF(card.x(), card.y() + 32, card.width(), 138).toRect());
    buttons[2]->click();
    // Pressing through the accessibility interface has to end in the same owner call as a mouse
    // click.
    QAccessible::queryAccessibleInterface(buttons[0])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(owner->take(), (QStringList{"window 2", "window 0"}));

    // A frozen picture takes the view: buttons built for the live owner still
    // report to it while it lives, and to nobody after.
    PreviewOwnerFake frozen;
    view->setOwner(&frozen);
    buttons[1]->click();
    // Changing the view's owner does not redirect existing buttons; each keeps the one it was
    // built for.
    EXPECT_EQ(owner->take(), QStringList{"window 1"});
    owner.reset();
    buttons[1]->click();
    EXPECT_TRUE(frozen.take().isEmpty());
}

// A control that rebuilds the controls from its own click (the owners do).
TEST_F(PreviewCardsViewTest, RebuildingFromInsideAClickIsSafe) {
    dockView();
    struct Rebuilding : PreviewOwnerFake {
        LYPreviewCardsView *view = nullptr;
        void clickedWindow(qint64 index) override {
            // The base call records the click first; the rebuild then retires the very button
            // whose click is still running, so that button must outlive this call.
            PreviewOwnerFake::clickedWindow(index);
            LYBuildPreviewControls(view, this);
        }
    } rebuilding;
    rebuilding.windows = owner->windows;
    rebuilding.perRow = 3;
    rebuilding.view = view.get();
    view->setOwner(&rebuilding);
    // Built again because the buttons from dockView() would still report to the fixture's owner.
    LYBuildPreviewControls(view.get(), &rebuilding);
    cardButtons().at(0)->click();
    EXPECT_EQ(rebuilding.take(), QStringList{"window 0"});
    EXPECT_EQ(cardButtons().size(), 3);
    // Carries out the postponed deletions now, as no event loop runs in the test. The count that
    // follows includes hidden children, so 3 means that the buttons of both earlier builds are
    // really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChildren<LYPreviewCardButton *>().size(), 3);
}

} // namespace
