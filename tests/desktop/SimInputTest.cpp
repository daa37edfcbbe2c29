#include "desktop/SimInput.h"
#include "base/LYNotificationCenter.h"
#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "support/LYTestFixture.h"

namespace {

// A person's hands on a world with two overlapping windows of two
// applications, a click-through overlay and a Dock keeping a calendar that
// does not run.
class SimInputTest : public LYTestFixture {
  protected:
    SimInputTest() {
        QString message;
        SimWorldFile::read(R"({
            "displays": [{"frame": [0, 0, 1440, 900]}],
            "applications": [
                {"bundleID": "com.example.editor", "name": "Editor", "windows": [
                    {"title": "behind", "frame": [100, 100, 500, 400]}]},
                {"bundleID": "com.example.browser", "name": "Browser", "windows": [
                    {"title": "front", "frame": [400, 200, 500, 400], "focused": true}]},
                {"bundleID": "com.example.calendar", "name": "Calendar", "running": false}
            ],
            "dock": {"kept": ["com.example.calendar", "com.example.editor"]}})",
                           "w.json", &message)
            ->build(desktop());
        SimWindowSpec overlay{.title = "overlay", .frame = QRectF(0, 0, 1440, 900), .layer = 3};
        overlay.ignoresMouseEvents = true;
        desktop()
            .launchApplication({.bundleID = "com.example.overlay",
                                .name = "Overlay",
                                .activationPolicy = LYActivationPolicy::Accessory})
            .addWindow(overlay);
        desktop().application(pidOf("com.example.browser"))->activate();
    }

    SimWorldState state() { return SimWorldState::read(desktop()); }
    qint32 pidOf(const QString &bundleID) {
        for (const SimWorldState::Application &app : state().applications)
            if (app.bundleID == bundleID)
                return app.pid;
        return 0;
    }
    QRectF frameOf(const QString &title) {
        for (const SimWorldState::Window &window : state().windows)
            if (window.title == title)
                return window.frame;
        return {};
    }
    void click(const QPointF &at) {
        input.move(at);
        input.press(at, 0);
        input.release(at, 0);
    }

    SimInput input{desktop()};
};

TEST_F(SimInputTest, AClickThroughTheOverlayBringsTheWindowUnderItToTheFront) {
    const auto delivered = desktop().eventTap().recordDelivered();
    click({200, 300});
    ASSERT_TRUE(state().focusedWindow());
    EXPECT_EQ(state().focusedWindow()->title, "behind");
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.editor");
    EXPECT_EQ(frameOf("behind"), QRectF(100, 100, 500, 400)) << "a click in the content moves nothing";
    QList<quint32> types;
    for (const InputEvent &event : *delivered)
        types << event.type;
    EXPECT_EQ(types, (QList<quint32>{LYEventMouseMoved, LYEventLeftMouseDown, LYEventLeftMouseUp}));
}

// The desktop is the Finder's: a click there brings the Finder forward with
// the focus on its desktop, every window staying where it is; a drag from
// there moves nothing.
TEST_F(SimInputTest, AClickOnTheDesktopBringsTheFinderForwardAndRaisesNothing) {
    SimApplication &finder = desktop().launchApplication({"com.apple.finder", "Finder"});
    SimWindow &downloads = finder.addWindow({.title = "下载"});
    desktop().application(pidOf("com.example.browser"))->activate();
    const QList<quint32> order = desktop().windowOrder();
    click({1300, 150});
    EXPECT_EQ(state().frontmost()->bundleID, "com.apple.finder");
    ASSERT_TRUE(state().focusedWindow());
    EXPECT_EQ(state().focusedWindow()->level, LYDesktopIconWindowLevel);
    EXPECT_EQ(desktop().windowOrder(), order);

    // Its main window closing meanwhile leaves it none to bring forward.
    const quint32 closed = downloads.number();
    downloads.close();
    finder.activate();
    EXPECT_FALSE(desktop().windowOrder().contains(closed));

    ASSERT_TRUE(state().focusedWindow());
    const QRectF desktopFrame = state().focusedWindow()->frame;
    input.press({1300, 30}, 0);
    input.move({1200, 300});
    input.release({1200, 300}, 0);
    EXPECT_EQ(state().focusedWindow()->frame, desktopFrame);
    click({700, 500});
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.browser");
}

// The desktop stays while the Finder is hidden: a click there brings the
// Finder forward, unhidden, with the focus on its desktop.
TEST_F(SimInputTest, AClickOnTheDesktopWhileTheFinderIsHiddenBringsItForward) {
    SimApplication &finder = desktop().launchApplication({"com.apple.finder", "Finder"});
    finder.addWindow({.title = "下载", .frame = QRectF(900, 500, 400, 300)});
    desktop().application(pidOf("com.example.browser"))->activate();
    finder.hide();
    click({1300, 150});
    ASSERT_TRUE(state().frontmost());
    EXPECT_EQ(state().frontmost()->bundleID, "com.apple.finder");
    EXPECT_FALSE(finder.isHidden());
    ASSERT_TRUE(state().focusedWindow());
    EXPECT_EQ(state().focusedWindow()->level, LYDesktopIconWindowLevel);
}

TEST_F(SimInputTest, DraggingATitleBarMovesTheWindowAndTheEventsAreDrags) {
    const auto delivered = desktop().eventTap().recordDelivered();
    input.press({450, 210}, 0);
    input.move({470, 260});
    input.move({500, 310});
    input.release({500, 310}, 0);
    input.move({600, 600});
    EXPECT_EQ(frameOf("front"), QRectF(450, 300, 500, 400));
    EXPECT_EQ(delivered->at(1).type, LYEventLeftMouseDragged);
    EXPECT_EQ(delivered->last().type, LYEventMouseMoved);
}

TEST_F(SimInputTest, ADockIconOpensItsApplicationOnlyWhenReleasedOnIt) {
    const QList<SimDock::Item> items = state().dockItems;
    ASSERT_EQ(items.size(), 3);
    input.press(items[0].frame.center(), 0);
    input.release(items[1].frame.center(), 0);
    EXPECT_FALSE(pidOf("com.example.calendar")) << "released on another icon";

    click(items[0].frame.center());
    EXPECT_TRUE(pidOf("com.example.calendar")) << "the calendar was launched";
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.calendar");
    click(items[1].frame.center());
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.editor");
}

// The settings pane the program opened, gone behind another window: a click
// on its switch brings it forward and turns the switch; elsewhere on the
// row it only brings it forward.
TEST_F(SimInputTest, AClickOnAPanesSwitchTurnsThePermission) {
    ASSERT_TRUE(LYPlatform().workspace().openURL(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    const SimWorldState::Window pane = *state().focusedWindow();
    click(frameOf("behind").center());
    const QPointF toggle = pane.frame.topLeft() + SimPaneSwitchFrame(pane.frame.size()).center();

    click(toggle - QPointF(100, 0));
    EXPECT_EQ(state().frontmost()->bundleID, SimSystemSettings::kBundleID);
    EXPECT_TRUE(state().accessibilityTrusted);
    click(toggle);
    EXPECT_FALSE(state().accessibilityTrusted);
    click(toggle);
    EXPECT_TRUE(state().accessibilityTrusted);
}

// The Dock asks a running application to reopen when its icon is clicked,
// which brings the hidden program back; the program answers the request.
TEST_F(SimInputTest, AClickOnTheProgramsDockIconUnhidesItAndAsksItToReopen) {
    desktop().ownWindows().setActivationPolicy(LYActivationPolicy::Regular);
    desktop().workspace().hide(desktop().workspace().processIdentifier());
    int reopens = 0;
    LYNotificationCenter &center = LYNotificationCenter::defaultCenter();
    const LYNotificationCenter::Token token = center.addObserver(
        LYApplicationShouldHandleReopenNotification, nullptr, [&](const LYNotification &) { ++reopens; });
    const SimDock::Item *own = nullptr;
    const SimWorldState shown = state();
    for (const SimDock::Item &item : shown.dockItems)
        if (item.bundleID == "local.lanye.mac")
            own = &item;
    ASSERT_TRUE(own);
    click(own->frame.center());
    dispatch().runUntilIdle();
    center.removeObserver(token);
    EXPECT_EQ(reopens, 1);
    ASSERT_TRUE(state().frontmost());
    EXPECT_EQ(state().frontmost()->bundleID, "local.lanye.mac");
    EXPECT_FALSE(state().frontmost()->hidden);
}

// The program's windows are real windows over the viewer and cover what lies
// under them: over one, the simulated pointer is over that window where the
// world has it in front, and off the desktop where the world has the Dock or
// another window in front of it, so no Dock icon is hovered through it.
TEST_F(SimInputTest, OverTheProgramsWindowThePointerIsOverItOnlyWhereTheWorldHasItInFront) {
    const QPointF calendar = state().dockItems.at(0).frame.center();
    const quint32 front = state().focusedWindow()->number;
    struct Case {
        const char *name;
        int level;
        bool behindFront; // ordered behind the browser's window
        QPointF at;
        bool follows;
    };
    const Case cases[] = {
        {"a regular window over the Dock, which the world puts in front", 0, false, calendar, false},
        {"the same window where nothing covers it", 0, false, {1200, 650}, true},
        {"a regular window behind another application's", 0, true, {500, 300}, false},
        {"a panel above the Dock's level", LYStatusWindowLevel, false, calendar, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 own = desktop().ownWindows().windowShown(
            {.title = "own", .frame = QRectF(0, 300, 1440, 600), .level = c.level, .panel = c.level > 0});
        if (c.behindFront) {
            ASSERT_TRUE(desktop().ownWindows().orderBelow(own, front));
        }
        input.move({1300, 100});
        input.moveOver(own, c.at);
        EXPECT_EQ(state().pointer, c.follows ? std::optional(c.at) : std::nullopt);
        desktop().ownWindows().windowClosed(own);
    }
}

TEST_F(SimInputTest, AClickATapSwallowsChangesNothing) {
    auto port = desktop().eventTap().createTap(
        LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert, LYEventTapOptions::Default,
        LYEventMaskBit(LYEventLeftMouseDown),
        [](quint32, const InputEvent *) -> const InputEvent * { return nullptr; });
    auto source = port->createRunLoopSource(0);
    source->addToMainLoop();
    port->setEnabled(true);
    click({200, 300});
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.browser");
}

TEST_F(SimInputTest, KeysGoThroughTheEventStreamWithTheirModifiers) {
    const auto delivered = desktop().eventTap().recordDelivered();
    input.key(SimFlagsChanged(LYEventFlagCommand));
    EXPECT_EQ(desktop().eventTap().combinedSessionFlags(), LYEventFlagCommand);
    input.press({200, 300}, 1);
    EXPECT_EQ(delivered->last().flags, LYEventFlagCommand) << "a pointer event carries the held modifiers";
    EXPECT_EQ(state().frontmost()->bundleID, "com.example.browser") << "a right click focuses nothing";
}

} // namespace
