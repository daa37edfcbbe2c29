/*
 * Follows the Dock preview through a whole visit: the pointer rests on an icon, the cards open,
 * and they then hold, switch to another application, follow their windows or give way to the
 * switcher. Tests inject pointer and key events, then advance the virtual clock in small steps
 * while the queues are drained, so nothing happens until a step is taken and the delays can be
 * checked to within a step. The checks read the preview, its presenter and observer, and the
 * overlay's owner, which has to return to none when the preview closes.
 */
#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "dockpreview/LYDockPreview.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "preview/LYPreviewPanel.h"
#include "scenarios/DockPreviewScenarioFixture.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYWindowSwitcher.h"

#include <QJsonDocument>
#include <optional>

namespace {

constexpr quint16 Tab = 48;

// Notes has three windows, Mail two; both are kept in the Dock.
class DockPreviewScenarioTest : public DockPreviewScenarioFixture {
  protected:
    // The windows are added before launch(), so the program finds them already there when it
    // starts. launch() also fills the Dock, which icon() needs to find a frame, and turns on both
    // the preview and the window switcher.
    DockPreviewScenarioTest() {
        notes.addWindow({.title = "会议记录", .frame = QRectF(80, 80, 640, 420)});
        notes.addWindow({.title = "购物清单", .frame = QRectF(420, 160, 520, 380)});
        notes.addWindow({.title = "读书笔记", .frame = QRectF(760, 120, 600, 460)});
        mail.addWindow({.title = "收件箱", .frame = QRectF(120, 300, 700, 450)});
        mail.addWindow({.title = "草稿", .frame = QRectF(600, 260, 500, 360)});
        launch({{.bundleID = "com.example.Notes", .name = "Notes"},
                {.bundleID = "com.example.Mail", .name = "Mail"}});
    }

    // Sorted so that the order of the cards does not matter. Expected lists have to be in
    // QString's order by character code, which is why 读书笔记 stands before 购物清单.
    QStringList titles() {
        QStringList titles;
        for (const LYWindowItemRef &item : preview().items())
            titles << item->title;
        titles.sort();
        return titles;
    }
    // Rests on Notes' icon until its cards show.
    void openNotes() {
        // Half a second covers the 0.25 s delay and leaves time for the pictures. The helper
        // returns void because ASSERT_TRUE requires it.
        moveTo(icon("com.example.Notes").center(), 0.5);
        ASSERT_TRUE(preview().isVisible());
    }

    // Both are initialized after the base class has added the display and before the constructor's
    // body gives them windows.
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
};

TEST_F(DockPreviewScenarioTest, RestingOnAnIconForTheDelayOpensItsWindowsBesideTheIcon) {
    const QRectF notesIcon = icon("com.example.Notes");
    // Without a rest, the move takes no virtual time. The two rests that follow therefore put the
    // checks at 0.2 s and 0.4 s, on either side of the 0.25 s delay.
    moveTo(notesIcon.center());
    restFor(0.2);
    EXPECT_FALSE(preview().interactionActive()) << "reports every 0.1 s: 0.2 s is not yet the 0.25 s delay";
    restFor(0.2);
    EXPECT_TRUE(preview().interactionActive()) << "opened on the first report 0.25 s after the first";
    restFor(0.2);
    ASSERT_TRUE(preview().isVisible());
    EXPECT_EQ(titles(), QStringList({"会议记录", "读书笔记", "购物清单"}));
    for (const LYWindowItemRef &item : preview().items())
        EXPECT_FALSE(item->thumbnail.isNull()) << "shown with every picture in place";
    const QRectF panel = preview().presenter().panelCG();
    // These coordinates grow downwards, so the panel's bottom edge lies 50 points above the icon's
    // top. That gap is what the pointer has to cross to reach the cards.
    EXPECT_EQ(panel.bottom(), notesIcon.top() - 50);
    EXPECT_NEAR(panel.center().x(), notesIcon.center().x(), 0.5);
    EXPECT_EQ(preview().presenter().panel()->windowTitle(), "Dock预览 · Notes");
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);
    // The log wraps a name in isolating characters, so the expected text has to be built with
    // QYIsolatedName too.
    EXPECT_TRUE(logged(delegate_).contains("Dock 预览：开始准备 " + QYIsolatedName("Notes") + " Dock预览"));
    EXPECT_EQ(logged(delegate_).filter("Dock 预览：" + QYIsolatedName("Notes") + " 预览首帧").size(), 1);

    saveScreen("dock-preview-bottom.png");
}

TEST_F(DockPreviewScenarioTest, TheBridgeAndThePanelKeepThePreviewOpen) {
    openNotes();
    const QRectF notesIcon = icon("com.example.Notes");
    const QRectF panel = preview().presenter().panelCG();
    // Up from the icon through the bridge into the panel, slowly.
    const QPointF bridge(notesIcon.center().x(), (notesIcon.top() + panel.bottom()) / 2);
    // path() answers a negative number when its condition never held. Below zero thus means that
    // the preview stayed visible at each of the 10 steps, including the stop halfway across the
    // gap.
    EXPECT_LT(path(bridge, 0.5, [&] { return !preview().isVisible(); }), 0);
    EXPECT_LT(path(panel.center(), 0.5, [&] { return !preview().isVisible(); }), 0);
    restFor(1.5);
    EXPECT_TRUE(preview().isVisible());
    EXPECT_EQ(preview().target()->bundleID, "com.example.Notes");
}

TEST_F(DockPreviewScenarioTest, MoreThanAFifthOfASecondOutsideClosesIt) {
    openNotes();
    const QRectF notesIcon = icon("com.example.Notes");
    // Along the Dock, away from its icons, past the bridge.
    const double took =
        path(QPointF(40, notesIcon.center().y()), 1.0, [&] { return !preview().interactionActive(); });
    // The time counts from the start of the move, part of which is still over the icon or the
    // bridge. The upper limit is therefore wider than the fifth of a second outside that closes
    // the preview.
    EXPECT_GT(took, 0.2);
    EXPECT_LT(took, 0.6);
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::None);

    // Back on the icon, the delay applies again.
    moveTo(notesIcon.center(), 0.2);
    // The new visit has lasted 0.2 s here and 0.4 s at the next check, so time spent on the icon
    // before closing does not count towards the delay.
    EXPECT_FALSE(preview().interactionActive());
    restFor(0.2);
    EXPECT_TRUE(preview().interactionActive());
}

// The pointer leaving the icon or the cards, off the simulated screen (the
// real one went elsewhere) or for its bare desktop far from the Dock: the
// preview closes on the first report more than a fifth of a second later,
// the observer keeping its fast pace while the panel shows.
TEST_F(DockPreviewScenarioTest, APointerLeavingTheIconOrTheCardsClosesItWithinAThirdOfASecond) {
    struct Case {
        const char *name;
        bool fromCards;
        std::optional<QPointF> to; // none: off the desktop
    };
    const Case cases[] = {
        {"from the icon off the desktop", false, std::nullopt},
        {"from the cards off the desktop", true, std::nullopt},
        {"from the cards onto the bare desktop", true, QPointF(1450, 650)},
    };
    // The cases share one running program. Each has to end with the preview closed, or the next
    // openNotes() would find it already up and prove nothing about opening.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openNotes();
        EXPECT_EQ(preview().observer().inputWindow(), preview().presenter().windowNumber());
        if (c.fromCards) {
            // On the cards, further from the Dock's edge than its nearness reaches.
            const QRectF panel = preview().presenter().panelCG();
            const QPointF card(panel.center().x(), panel.top() + 30);
            // Checked first because a card close to the Dock could owe the observer's fast pace to
            // the Dock, when the case is about the panel keeping it.
            ASSERT_GT(982 - card.y(), 256);
            moveTo(card, 1.5);
            ASSERT_TRUE(preview().isVisible());
        }
        if (c.to)
            moveTo(*c.to);
        else
            events.setPointerLocation(std::nullopt);
        // Leaving takes no virtual time, so the count starts at the moment the pointer is gone.
        // The 3 s limit ends the loop if the preview never closes, and the upper bound below then
        // fails.
        double took = 0;
        while (preview().interactionActive() && took < 3) {
            restFor(Step);
            took += Step;
        }
        EXPECT_GT(took, 0.2);
        EXPECT_LT(took, 0.45);
        EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::None);
        EXPECT_FALSE(preview().observer().ownInputActive()) << "the hidden panel is let go";
    }
}

TEST_F(DockPreviewScenarioTest, AnotherIconSwitchesAtOnceBehindAFrozenCopyOfTheCards) {
    openNotes();
    const quint32 panelNumber = preview().presenter().windowNumber();
    // One move onto Mail's icon: the first report switches, without the delay.
    events.inject(SimMouse(LYEventMouseMoved, icon("com.example.Mail").center()));
    // Stepped by hand because settle() would carry the switch through to Mail's finished cards.
    // Running just the observer's queue and the main one stops in between, with the target changed
    // and the old cards still up. The two rounds take 0.04 s, far below the 0.25 s delay.
    for (int i = 0; i < 2; ++i) {
        dispatch().advance(0.02);
        dispatch().drain("local.lanye.dock-observer.ax");
        dispatch().runUntilIdle();
    }
    ASSERT_EQ(preview().target()->bundleID, "com.example.Mail");
    EXPECT_TRUE(preview().opening());
    EXPECT_TRUE(preview().presenter().panelVisible()) << "switching never hides the panel";
    ASSERT_TRUE(preview().presenter().frozen());
    LYPreviewOwner *frozen = preview().presenter().picker()->owner();
    ASSERT_NE(frozen, &preview());
    // Three are Notes' windows; Mail has two, so the count tells whose cards are still on show.
    EXPECT_EQ(frozen->items().size(), 3);
    for (const LYWindowItemRef &item : frozen->items())
        EXPECT_FALSE(item->thumbnail.isNull()) << "the frozen copy keeps Notes' pictures";
    frozen->clickedWindow(0);
    EXPECT_EQ(preview().target()->bundleID, "com.example.Mail") << "clicks on the frozen copy do nothing";

    settle();
    restFor(0.2);
    EXPECT_TRUE(preview().isVisible());
    EXPECT_FALSE(preview().presenter().frozen());
    EXPECT_EQ(preview().presenter().picker()->owner(), &preview());
    EXPECT_EQ(titles(), QStringList({"收件箱", "草稿"}));
    EXPECT_EQ(preview().presenter().windowNumber(), panelNumber) << "one panel, reused";
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);

    preview().cancel();
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_FALSE(preview().presenter().frozen());
    // Closing drops the picker as well, so picker() is null whenever no cards have been put up
    // since.
    EXPECT_EQ(preview().presenter().picker(), nullptr);
}

// With the media card on (nothing plays), the backend reads every second
// while the cards show; the cards follow their windows all the same.
TEST_F(DockPreviewScenarioTest, TheShownCardsFollowCommandMAndAClosedWindowWithinTwoAndAHalfSeconds) {
    openNotes();
    // The test depends on the media reads being on by default, since they are the traffic that the
    // rescans have to keep up with.
    ASSERT_TRUE(preview().config().value("mediaEnabled").toBool());
    const QRectF notesIcon = icon("com.example.Notes");
    const QRectF panel = preview().presenter().panelCG();
    path(QPointF(notesIcon.center().x(), (notesIcon.top() + panel.bottom()) / 2), 0.25, [] { return false; });
    path(panel.center(), 0.25, [] { return false; });
    restWithMedia(1.5);
    ASSERT_TRUE(preview().isVisible());
    // Kept as a window number because positions in items() shift once a card goes.
    const quint32 minimized = preview().items().at(preview().selected())->windowID;

    events.inject(SimKeyDown(LYKeyM, LYEventFlagCommand));
    events.inject(SimKeyUp(LYKeyM, LYEventFlagCommand));
    settle();
    ASSERT_TRUE(desktop().window(minimized)->isMinimized());
    EXPECT_EQ(preview().items().size(), 2) << "its card goes at once";
    // The minimized window's card is already gone, so the last card is a different window. It is
    // closed on the desktop itself, not through the preview, which has to notice by looking again.
    const quint32 closed = preview().items().last()->windowID;
    desktop().window(closed)->close();

    // The next rescan brings the minimized window back as a minimized card
    // and drops the closed one.
    restWithMedia(2.5);
    ASSERT_TRUE(preview().isVisible());
    QMap<quint32, bool> cards; // window number -> minimized
    for (const LYWindowItemRef &item : preview().items())
        cards.insert(item->windowID, item->minimized);
    // Three windows less the closed one: the untouched window and the minimized one. A minimized
    // window without a card would read as false below and fail there.
    EXPECT_EQ(cards.size(), 2);
    EXPECT_FALSE(cards.contains(closed));
    EXPECT_TRUE(cards.value(minimized, false)) << "the minimized window shows as a minimized card";
}

TEST_F(DockPreviewScenarioTest, TheSwitcherOpeningCancelsThePreviewWhichThenStaysAside) {
    openNotes();
    // Command stays down until the end of the test, because letting it go would end the switcher's
    // session before the checks on it.
    events.inject(SimFlagsChanged(LYEventFlagCommand));
    events.inject(SimKeyDown(Tab, LYEventFlagCommand));
    events.inject(SimKeyUp(Tab, LYEventFlagCommand));
    settle();
    // The switcher may hold back its first page for this long, so the clock has to pass the wait
    // before it counts as active.
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    settle();
    LYWindowSwitcher &switcher = *delegate_.windowSwitcher();
    ASSERT_TRUE(switcher.interactionActive());
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_FALSE(preview().presenter().panelVisible());
    // The pointer has not left Notes' icon. Remembering the bundle keeps that same rest from
    // opening the preview again during the second that follows, four times the usual delay.
    EXPECT_EQ(preview().suppressedBundle(), "com.example.Notes");

    // Still on the icon while the switcher is up: the preview neither opens
    // nor takes the overlay back.
    restFor(1.0);
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_TRUE(switcher.interactionActive());
    EXPECT_NE(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);
    events.inject(SimFlagsChanged(0));
    settle();
}

// The status menu's item goes through the page, which saves the preview's own store.
TEST_F(DockPreviewScenarioTest, TheMenuItemTurnsThePreviewOffAndOn) {
    const std::function<void()> toggle = delegate_.workspace()->commands().toggleDockPreview;
    ASSERT_TRUE(preview().isEnabled());
    // Records each report in order, so a toggle that reported twice or not at all would show in
    // the final comparison.
    QList<bool> changes;
    preview().onEnabledChanged = [&](bool enabled) { changes << enabled; };
    toggle();
    EXPECT_FALSE(preview().isEnabled());
    EXPECT_FALSE(preview().observer().running());
    // A full second on the icon is four times the delay, and nothing opens because the observer is
    // stopped.
    moveTo(icon("com.example.Notes").center(), 1.0);
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_EQ(
        QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYDockPreviewFileName))).object().value("enabled"),
        QJsonValue(false));
    toggle();
    EXPECT_TRUE(preview().observer().running());
    EXPECT_EQ(changes, QList<bool>({false, true}));
    // No new move is injected. The pointer still rests on Notes' icon from before, and the
    // restarted observer has to find it there by itself.
    restFor(0.5);
    EXPECT_TRUE(preview().isVisible());
}

} // namespace
