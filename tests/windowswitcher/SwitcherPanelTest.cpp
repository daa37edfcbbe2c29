/*
 * Drives the real switcher and panel on the simulated desktop and checks what appears on screen:
 * when the panel opens, which cards it shows and how pictures reach them. launch() writes the
 * settings, makes the windows and starts the switcher, and must come before the other helpers that
 * use it. A test then sets how captures are answered, opens the panel, and alternates settle(),
 * which delivers finished work, with advance(), which brings on deadlines.
 */
#include "base/QYIsolatedName.h"
#include "platform/Displays.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "preview/LYPreviewCardButton.h"
#include "preview/LYPreviewPanel.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The switcher, enabled, with its real panel over windows of one application
// on a 1600 × 900 display; opened from the menu, so no modifier has to stay
// held. Pictures come from the simulated capture service, as it is told to
// answer; settle() delivers what it answers at once.
class SwitcherPanelTest : public LYTestFixture {
  protected:
    SwitcherPanelTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1600, 900)}); }
    // The switcher goes first, while the members it uses still exist. Left to the default order,
    // log would be destroyed before it, although the diagnostic hook still writes there.
    ~SwitcherPanelTest() override { switcher.reset(); }

    // The entries in all replace or extend those of the default "all" trigger; the rest keep their
    // defaults. toObject() returns a copy, so the changed trigger has to be put back into the
    // settings.
    void launch(const QStringList &titles, const QJsonObject &all = {}) {
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        QJsonObject trigger = settings.value("all").toObject();
        for (auto it = all.begin(); it != all.end(); ++it)
            trigger[it.key()] = it.value();
        settings["all"] = trigger;
        QFile file(home() + "/window-switcher.json");
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
        // Closed before the switcher is given the same path, so that no settings are left in the
        // buffer.
        file.close();
        // Each window is shifted by 10 and 5 points, so no two have the same frame: the third
        // starts at (60, 70).
        for (qsizetype i = 0; i < titles.size(); ++i)
            windows.append(&notes.addWindow(
                {.title = titles[i], .frame = QRectF(40 + 10 * double(i), 60 + 5 * double(i), 600, 400)}));
        switcher = std::make_unique<LYWindowSwitcher>(home() + "/window-switcher.json");
        // Set before start(), so that lines logged while starting are caught as well.
        switcher->onDiagnostic = [this](const QString &line) { log << line; };
        switcher->start();
        settle();
    }
    void launch(int count) {
        QStringList titles;
        for (int i = 0; i < count; ++i)
            titles << QStringLiteral("W%1").arg(i);
        launch(titles);
    }
    // Makes the window the one in use, in front.
    void use(SimWindow &window) {
        // The active application, its focused window and the stacking order are separate states,
        // so all three are set. settle() then lets the focus history take in the change before the
        // panel opens.
        notes.activate();
        notes.focus(window);
        window.raise();
        settle();
    }
    void settle() {
        while (dispatch().drain(QStringLiteral("local.lanye.window-catalog.ax")) +
               dispatch().drain(QStringLiteral("local.lanye.window-focus-history")) +
               dispatch().drain(SimScreenCapture::QueueLabel) + dispatch().runUntilIdle())
            ;
    }
    // The cast is unchecked. It holds because the switcher here is built with its own panel as
    // presenter.
    LYSwitcherPanel &panel() { return static_cast<LYSwitcherPanel &>(switcher->presenter()); }
    LYPreviewCardsView &view() { return *panel().picker(); }
    // Counts over all items and not just the page shown, so a capture made for a hidden page would
    // raise the number.
    int pictured() const {
        return int(std::count_if(switcher->items().begin(), switcher->items().end(),
                                 [](const LYWindowItemRef &item) { return !item->thumbnail.isNull(); }));
    }
    // The hit rects of the cards on the page shown.
    QList<QRectF> shownRects() {
        QList<QRectF> rects;
        // Cards on other pages have null rects, which keep their places in the list. An index in
        // rects() is therefore the item's index, while the result here holds the visible cards
        // alone.
        for (const QRectF &rect : view().rects())
            if (!rect.isNull())
                rects << rect;
        return rects;
    }

    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    QList<SimWindow *> windows;
    SimScreenCapture &capture = desktop().screenCapture();
    std::unique_ptr<LYWindowSwitcher> switcher;
    QStringList log;
};

TEST_F(SwitcherPanelTest, NineteenWindowsPutOneCardOnTheSecondPage) {
    launch(19);
    switcher->showAll();
    settle();
    ASSERT_TRUE(panel().onScreen()) << "shown once the first page's pictures came";
    EXPECT_EQ(pictured(), 18) << "only the page on screen is captured";
    EXPECT_EQ(view().windowPickerLayout().pageSize, 18);
    EXPECT_EQ(view().windowPickerLayout().rows, 3);

    // Index 17 is the last card of the first page, so nothing turns. Index 18 is the first of the
    // second page: the selection asks for a new page, which appears once its picture has come.
    switcher->select(17, false);
    EXPECT_EQ(view().firstVisibleIndex(), 0);
    switcher->select(18, false);
    EXPECT_EQ(view().firstVisibleIndex(), 0) << "the new page waits for its pictures";
    settle();
    ASSERT_EQ(view().firstVisibleIndex(), 18);
    EXPECT_EQ(switcher->selected(), 18);
    const WindowPickerLayout layout = view().windowPickerLayout();
    EXPECT_EQ(layout.rows, 1);
    EXPECT_EQ(panel().panel()->height(), qRound(layout.previewHeight + 48 + 40 + 42))
        << "one row and the footer";

    // The one card: its hit rect is its button and what is drawn.
    const QRectF card = LYWindowPickerCardRect(0, 1, layout);
    ASSERT_EQ(shownRects(), QList<QRectF>{card});
    EXPECT_EQ(view().rects().indexOf(card), 18);
    const QList<LYPreviewCardButton *> buttons = view().findChildren<LYPreviewCardButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->tag(), 18);
    EXPECT_EQ(buttons[0]->geometry(), card.toRect());
    // Forces the cards to be painted, so the next check compares the rects as drawn with those
    // laid out before.
    view().grab();
    EXPECT_EQ(shownRects(), QList<QRectF>{card}) << "the drawn cards";

    // Turning back selects the first card of that page, 0, and not the card next to the one just
    // left.
    switcher->changePreviewPage(-1);
    EXPECT_EQ(view().firstVisibleIndex(), 0) << "a page shown before comes back at once";
    EXPECT_EQ(switcher->selected(), 0);
    EXPECT_EQ(shownRects().size(), 18);
}

// Back on the first page before the second was ready: the second is
// abandoned, and its pictures, when they come, change nothing.
TEST_F(SwitcherPanelTest, APageLeftBeforeItWasReadyIsDropped) {
    launch(19);
    switcher->showAll();
    settle();
    ASSERT_TRUE(panel().onScreen());
    // Set after the first page has its pictures, so the request of the second page is the one left
    // hanging.
    capture.setImageReply({.kind = SimCaptureReply::Never});
    switcher->select(18, false);
    settle();
    switcher->select(0, false);
    // Had the second page still been wanted, this would have been its deadline to appear without
    // pictures.
    dispatch().advance(LYSwitcherPanel::NewPageWait);
    settle();
    EXPECT_EQ(view().firstVisibleIndex(), 0) << "never shown";
    // The picture for item 18 arrives now, after its page was given up, and must not be stored on
    // the item.
    capture.answerHeld();
    settle();
    EXPECT_TRUE(switcher->items()[18]->thumbnail.isNull());
    EXPECT_EQ(view().firstVisibleIndex(), 0);
    EXPECT_EQ(switcher->selected(), 0);
}

TEST_F(SwitcherPanelTest, LatePicturesFillTheirCardsInPlace) {
    launch(4);
    use(*windows[0]);
    // The general reply comes first and the one for W2 is an exception to it. Of the four
    // captures, three are held back and one fails.
    capture.setImageReply({.kind = SimCaptureReply::Never});
    capture.setImageReply(windows[2]->number(), {.kind = SimCaptureReply::Error});
    switcher->showAll();
    settle();
    EXPECT_FALSE(panel().onScreen()) << "the first page waits for its pictures";
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    settle();
    ASSERT_TRUE(panel().onScreen()) << "at its deadline, without them";
    EXPECT_EQ(pictured(), 0);
    const int selected = switcher->selected();
    // The view's address and the cards' rects are kept from before the pictures arrive. Comparing
    // them later shows that the view was filled in and not built anew.
    LYPreviewCardsView *shown = panel().picker();
    const QList<QRectF> rects = view().rects();

    dispatch().advance(0.2); // the failed capture's one retry fails too
    settle();
    capture.answerHeld();
    settle();
    EXPECT_EQ(pictured(), 3);
    for (const LYWindowItemRef &item : switcher->items())
        EXPECT_EQ(item->thumbnailUnavailable, item->title == "W2") << item->title.toStdString();
    EXPECT_EQ(panel().picker(), shown) << "not rebuilt";
    EXPECT_EQ(switcher->selected(), selected);
    view().grab();
    EXPECT_EQ(view().rects(), rects) << "the cards kept their places";
    // One update for each picture that came after the panel was shown; the failed W2 adds none.
    EXPECT_EQ(panel().lateThumbnailUpdates(), 3);
    // The line reports three pictures available, one unavailable and three filled in after the
    // first showing, with place and selection kept. The text is matched exactly and must be logged
    // once.
    EXPECT_EQ(log.filter("缩略图补齐完成：3张可用，1张暂不可用，首屏后原位补齐3张（位置与选择保持）").size(),
              1);
}

TEST_F(SwitcherPanelTest, WithoutScreenRecordingTheCardsShowIconsAtOnce) {
    launch(3);
    desktop().setScreenRecordingPermitted(false);
    switcher->showAll();
    // settle() is avoided here because it would run the capture queue as well. The panel has to
    // appear from the window scan and the main loop alone.
    dispatch().drain(QStringLiteral("local.lanye.window-catalog.ax"));
    dispatch().runUntilIdle();
    ASSERT_TRUE(panel().onScreen()) << "no wait for pictures that cannot come";
    EXPECT_EQ(switcher->message(), LYSwitcherPanel::PermissionMessage);
    EXPECT_EQ(capture.imageRequests(), 0);
    EXPECT_EQ(pictured(), 0);
}

// "screen" 2: the panel goes where the window in front is.
TEST_F(SwitcherPanelTest, PanelIsCentredOnTheScreenOfTheWindowInFront) {
    // Added before the switcher starts, to the right of the first display. The second window is
    // then moved to x = 1800, which lies on this display.
    desktop().addDisplay({.bounds = QRectF(1600, 0, 1280, 800)});
    launch(QStringList{"A", "B"}, {{"screen", 2}});
    windows[1]->setFrame(QRectF(1800, 100, 600, 400));
    use(*windows[1]);
    switcher->showAll();
    settle();
    ASSERT_TRUE(panel().onScreen());
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    // The visible frame is converted to coordinates from the top left, as the panel's geometry
    // uses. The tolerance of one point below allows for the whole-number centre of a QRect.
    const QPointF centre = LYTopLeftFrame(screens[1].visibleFrame, screens).center();
    const QRect frame = panel().panel()->geometry();
    EXPECT_NEAR(frame.center().x(), centre.x(), 1);
    EXPECT_NEAR(frame.center().y(), centre.y(), 1);
}

TEST_F(SwitcherPanelTest, TitlesThatLookLikeMarkupAreShownAsTheyAre) {
    launch(QStringList{"<img src=x>", "<b>x</b>"});
    // The window in use comes first in the list and the opening selects the one after it. The
    // selected card is therefore the first window made, read out as "2 / 2".
    use(*windows[1]);
    switcher->showAll();
    settle();
    ASSERT_TRUE(panel().onScreen());
    ASSERT_EQ(switcher->items().value(switcher->selected())->title, "<img src=x>");
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(panel().panel());
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Value), "2 / 2，Notes，<img src=x>");
    for (LYPreviewCardButton *button : view().findChildren<LYPreviewCardButton *>()) {
        const QString title = switcher->items().value(button->tag())->title;
        QTextDocument tip;
        // The tool tip is read as HTML, so it is parsed the same way here: an unescaped title
        // would lose its tags or turn into a picture. The accessible name is plain text and must
        // carry the title unescaped.
        tip.setHtml(button->toolTip());
        EXPECT_EQ(tip.toPlainText(), QYIsolatedName(title)) << "what the tool tip shows";
        EXPECT_EQ(button->accessibleName(), title + "，Notes");
    }
}

} // namespace
