/*
 * Checks the simulated Spaces on two displays: which windows are in view, which Space a window
 * belongs to, and when a display changes its current Space. Tests change the world through several
 * entrances (the Spaces service, the workspace, Accessibility, the windows themselves) and expect
 * the same rules from each. Results are read back from the window list and from the Spaces.
 * Changes of Space are announced through the workspace's notification centre, and the fixture
 * counts the notices, which tests read after running the dispatch queue until idle.
 */
#include "SimDesktopTest.h"

#include "base/LYNotificationCenter.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorldState.h"

#include <QVariantMap>
#include <functional>
#include <optional>

namespace {

// Two displays side by side, each with two Spaces; the first of each is current.
class SimSpacesTest : public SimDesktopTest {
  protected:
    // The editor is a member with an initialiser, so it is launched before this body adds the
    // second display. The right display covers x from 1512 to 3432: in the tests a window at x 100
    // is on the main display, one at 1600 or 1700 on the right.
    SimSpacesTest() {
        rightDisplay = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
        leftSecond = spaces().addSpace(mainDisplay);
        rightSecond = spaces().addSpace(rightDisplay);
        workspace().notificationCenter().addObserver(LYWorkspaceActiveSpaceDidChange, nullptr,
                                                     [this](const LYNotification &) { ++notices; });
    }

    SimSpaces &spaces() { return desktop().spaces(); }
    // The numbers come front to back, so the first is the frontmost window in view.
    QList<quint32> onScreenNumbers() {
        QList<quint32> numbers;
        for (const QVariant &row : windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true))
            numbers << row.toMap().value(LYWindowNumberKey).toUInt();
        return numbers;
    }

    quint32 rightDisplay = 0;
    quint64 leftSecond = 0, rightSecond = 0;
    int notices = 0;
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Editor", .name = "Editor"});
};

TEST_F(SimSpacesTest, WindowsAreOnScreenOnlyInTheCurrentSpaceOfTheirDisplay) {
    SimWindow &left = app.addWindow({.title = "Left", .frame = QRectF(100, 100, 600, 400)});
    SimWindow &right = app.addWindow({.title = "Right", .frame = QRectF(1600, 100, 600, 400)});
    SimWindow &everywhere = app.addWindow({.title = "Palette", .everySpace = true});
    EXPECT_EQ(spaces().spaceOf(left.number()), spaces().current(mainDisplay));
    EXPECT_EQ(spaces().spaceOf(right.number()), spaces().current(rightDisplay));
    // A window in every Space belongs to no single one, and the answer for it is 0.
    EXPECT_EQ(spaces().spaceOf(everywhere.number()), 0u);

    // Only the left display switches, so the right window stays in view. The palette comes first
    // because it was opened last.
    spaces().switchTo(leftSecond);
    EXPECT_EQ(onScreenNumbers(), (QList<quint32>{everywhere.number(), right.number()}));
    // The off-screen window stays in the full list, without the on-screen flag.
    const QVariantList all = windowServer().copyWindowList(LYWindowListScope::All, true);
    EXPECT_EQ(all.size(), 3);
    // The left window is the oldest and so the last row. Out of view its row lacks the key
    // altogether instead of holding false.
    EXPECT_FALSE(all.back().toMap().contains(LYWindowIsOnscreenKey));

    // Moving the window into the Space now shown brings it into view without a switch, so the
    // count stays at one notice.
    spaces().moveWindow(left.number(), leftSecond);
    EXPECT_EQ(onScreenNumbers().size(), 3);
    dispatch().runUntilIdle();
    EXPECT_EQ(notices, 1); // switching again to the current Space sends nothing
    spaces().switchTo(leftSecond);
    dispatch().runUntilIdle();
    EXPECT_EQ(notices, 1);
}

// An application asked to come forward takes its display to the Space of its
// window when none of its windows is in view, and a window raised in the
// frontmost application takes the display along; each switch is announced.
TEST_F(SimSpacesTest, ComingForwardShowsTheSpaceOfTheWindowBroughtForward) {
    SimWindow &here = app.addWindow({.title = "Here", .frame = QRectF(100, 100, 600, 400)});
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = mail.addWindow({.title = "Inbox", .frame = QRectF(200, 100, 600, 400)});
    SimWindow &there = app.addWindow({.title = "There", .frame = QRectF(300, 100, 600, 400)});
    spaces().moveWindow(inbox.number(), leftSecond);
    spaces().moveWindow(there.number(), leftSecond);
    // Puts the window in view in front within the editor, whose other window was opened later and
    // now sits in the other Space.
    here.raise();
    const quint64 first = spaces().current(mainDisplay);

    ASSERT_TRUE(workspace().activate(app.pid(), 0));
    EXPECT_EQ(spaces().current(mainDisplay), first) << "the editor has a window in view";
    ASSERT_TRUE(workspace().activate(mail.pid(), 0));
    EXPECT_EQ(spaces().current(mainDisplay), leftSecond) << "all of Mail's windows are on the other Space";
    EXPECT_TRUE(onScreenNumbers().contains(inbox.number()));

    spaces().switchTo(first);
    ASSERT_TRUE(workspace().activate(app.pid(), 0));
    // The editor is already frontmost here, so raising its hidden window is what takes the display
    // along.
    EXPECT_EQ(ax().performAction(there.element(), "AXRaise"), 0);
    EXPECT_EQ(spaces().current(mainDisplay), leftSecond);
    EXPECT_EQ(onScreenNumbers().first(), there.number());
    EXPECT_EQ(spaces().current(rightDisplay), spaces().spaces(rightDisplay).first())
        << "the other display stays";
    dispatch().runUntilIdle();
    // One notice for bringing Mail forward, one for switching back, one for the raise; activating
    // the editor with a window in view adds none.
    EXPECT_EQ(notices, 3);
}

// An application whose key window is on a Space not shown comes forward on
// every road with a window in view as its key window, and the display stays;
// so the keys never go to a window nobody sees.
TEST_F(SimSpacesTest, ComingForwardWithTheKeyWindowOutOfViewMakesAWindowInViewKey) {
    // An ASSERT inside one of these lambdas leaves just the lambda, so after a failure the loop
    // body still runs on to its own checks.
    const struct {
        const char *road;
        std::function<void()> activate;
    } roads[] = {
        {"activate", [this] { ASSERT_TRUE(workspace().activate(app.pid(), 0)); }},
        {"open (app bar, Dock icon)",
         [this] { workspace().openApplication("/Applications/Editor.app", {}); }},
        {"AXFrontmost",
         [this] { ASSERT_EQ(ax().setAttributeValue(app.element(), "AXFrontmost", true), LYAXErrorSuccess); }},
        {"clicked", [this] { app.activate(); }},
    };
    SimWindow &here = app.addWindow({.title = "Here", .frame = QRectF(100, 100, 600, 400)});
    SimWindow &there = app.addWindow({.title = "There", .frame = QRectF(300, 100, 600, 400)});
    spaces().moveWindow(there.number(), leftSecond);
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = mail.addWindow({.title = "Inbox", .frame = QRectF(200, 100, 600, 400)});
    const quint64 first = spaces().current(mainDisplay);
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        // Each round rebuilds the same start: the hidden window becomes the editor's key window
        // while its Space is shown, then the display goes back and Mail comes to the front.
        // Without this the rounds after the first would start with the editor already in front and
        // the window in view as key.
        spaces().switchTo(leftSecond);
        there.raise();
        app.activate();
        spaces().switchTo(first);
        mail.activate();

        road.activate();
        EXPECT_EQ(spaces().current(mainDisplay), first);
        EXPECT_EQ(desktop().frontmostPID(), app.pid());
        const SimWorldState state = SimWorldState::read(desktop());
        // Guards the dereference on the next line.
        ASSERT_TRUE(state.focusedWindow());
        EXPECT_EQ(state.focusedWindow()->number, here.number());
        EXPECT_EQ(onScreenNumbers().first(), here.number()) << "in front of the inbox";
        // The former key window gives up the keys but is not moved to the Space in view.
        EXPECT_EQ(spaces().spaceOf(there.number()), leftSecond);
    }
    EXPECT_TRUE(onScreenNumbers().contains(inbox.number()));
}

TEST_F(SimSpacesTest, AWindowMovedToAnotherDisplayJoinsItsCurrentSpace) {
    // Makes the second Space current, so that joining the current Space can be told from joining
    // the display's first one.
    spaces().switchTo(rightSecond);
    SimWindow &window = app.addWindow({.frame = QRectF(100, 100, 600, 400)});
    window.setFrame(QRectF(1700, 100, 600, 400));
    EXPECT_EQ(spaces().spaceOf(window.number()), rightSecond);
    // An Accessibility move does the same.
    EXPECT_EQ(ax().setAttributeValue(window.element(), "AXPosition", QPointF(50, 50)), LYAXErrorSuccess);
    EXPECT_EQ(spaces().spaceOf(window.number()), spaces().current(mainDisplay));
}

TEST_F(SimSpacesTest, FullScreenWindowOwnsASpaceWhileItLasts) {
    spaces().switchTo(rightSecond);
    SimWindow &window = app.addWindow({.frame = QRectF(1600, 100, 600, 400)});
    SimWindow &other = app.addWindow({.frame = QRectF(1700, 200, 600, 400)});
    dispatch().runUntilIdle();
    // Drops the notice of the switch above, so that the count below covers full screen alone.
    notices = 0;

    // Going full screen makes a new Space on the window's display and shows it. The window takes
    // the display's whole bounds, and the other window, left behind in the ordinary Space, goes
    // out of view.
    window.setFullScreen(true);
    const quint64 own = spaces().spaceOf(window.number());
    EXPECT_TRUE(spaces().isFullScreen(own));
    EXPECT_EQ(spaces().displayOf(own), rightDisplay);
    EXPECT_EQ(spaces().current(rightDisplay), own);
    EXPECT_EQ(window.frame(), QRectF(1512, 0, 1920, 1080));
    EXPECT_FALSE(onScreenNumbers().contains(other.number()));

    // Leaving full screen returns the window and the display to the Space they came from and
    // removes the extra Space.
    window.setFullScreen(false);
    EXPECT_EQ(spaces().spaceOf(window.number()), rightSecond);
    EXPECT_EQ(spaces().current(rightDisplay), rightSecond);
    EXPECT_FALSE(spaces().spaces(rightDisplay).contains(own));
    dispatch().runUntilIdle();
    // One notice for entering and one for leaving.
    EXPECT_EQ(notices, 2);

    // Quitting in full screen takes the Space with it too.
    window.setFullScreen(true);
    app.quit();
    // The display's first Space and its second remain; the full-screen one is gone with its
    // window.
    EXPECT_EQ(spaces().spaces(rightDisplay).size(), 2);
    EXPECT_EQ(spaces().current(rightDisplay), rightSecond);
}

// A full-screen Space holds its one window: a window that opens on its
// display, comes onto it or leaves every Space there joins the display's
// ordinary Space shown last, and the full-screen Space stays in front. A
// panel the program bound to the full-screen Space leaves with the window.
TEST_F(SimSpacesTest, AnOrdinaryWindowNeverEntersAnotherWindowsFullScreenSpace) {
    // The ordinary Space shown last is now the second, so a wrong fallback to the first would be
    // seen.
    spaces().switchTo(rightSecond);
    SimWindow &movie = app.addWindow({.title = "Movie", .frame = QRectF(1600, 100, 600, 400)});
    movie.setFullScreen(true);
    const quint64 fullScreen = spaces().current(rightDisplay);
    const std::pair<const char *, std::function<SimWindow &()>> roads[] = {
        {"opened there",
         [&]() -> SimWindow & { return app.addWindow({.frame = QRectF(1700, 200, 600, 400)}); }},
        {"moved there",
         [&]() -> SimWindow & {
             SimWindow &window = app.addWindow({.frame = QRectF(100, 100, 600, 400)});
             window.setFrame(QRectF(1700, 200, 600, 400));
             return window;
         }},
        {"out of every Space there",
         [&]() -> SimWindow & {
             // Starts in every Space and so has none of its own. Taking it out forces a choice
             // while the full-screen Space is the current one.
             SimWindow &window = app.addWindow({.frame = QRectF(1700, 200, 600, 400), .everySpace = true});
             spaces().setInEverySpace(window.number(), false);
             return window;
         }},
    };
    for (const auto &[road, arrive] : roads) {
        SCOPED_TRACE(road);
        // The call to arrive is what opens or moves the window, so it must come before the check
        // that the full-screen Space is still shown.
        EXPECT_EQ(spaces().spaceOf(arrive().number()), rightSecond);
        EXPECT_EQ(spaces().current(rightDisplay), fullScreen);
    }

    SimWindow &panel = desktop().ownApplication().addWindow({.frame = QRectF(1512, 0, 1920, 1080)});
    // An explicit request puts the panel into the full-screen Space, which the roads above do not
    // do for ordinary windows.
    spaces().addWindowsToSpaces(spaces().mainConnection(), {panel.number()}, {fullScreen});
    ASSERT_EQ(spaces().spaceOf(panel.number()), fullScreen);
    movie.setFullScreen(false);
    EXPECT_EQ(spaces().spaceOf(panel.number()), rightSecond);
}

TEST_F(SimSpacesTest, UnpluggedDisplayGathersItsWindowsInTheMainDisplaysCurrentSpace) {
    spaces().switchTo(rightSecond);
    SimWindow &window = app.addWindow({.frame = QRectF(1600, 100, 600, 400)});
    // The window's old position at x 1600 lies on the removed display, so it would be out of reach
    // if it were not taken over by the main display.
    desktop().removeDisplay(rightDisplay);
    EXPECT_EQ(spaces().spaceOf(window.number()), spaces().current(mainDisplay));
    EXPECT_TRUE(spaces().spaces(rightDisplay).isEmpty());
    EXPECT_TRUE(onScreenNumbers().contains(window.number()));
}

// The Spaces service answers the window server's raw shapes: per display its
// identifier, current Space and Spaces with their types.
TEST_F(SimSpacesTest, TheServiceAnswersTheTopologyInTheWindowServersShape) {
    // This display lies left of the main one but comes last in the topology, so rows cannot be
    // matched to displays by their position on the desktop.
    const quint32 noUUID = desktop().addDisplay({.bounds = QRectF(-1920, 0, 1920, 1080), .hasUUID = false});
    SimWindow &window = app.addWindow({.frame = QRectF(1600, 100, 600, 400)});
    window.setFullScreen(true);
    const quint64 fullScreen = spaces().spaceOf(window.number());
    // Gives an ordinary Space another type, which must show up in the topology as set.
    spaces().setSpaceType(leftSecond, 2);

    const QVariantList topology = spaces().copyManagedDisplaySpaces(spaces().mainConnection()).toList();
    ASSERT_EQ(topology.size(), 3);
    const QVariantMap left = topology[0].toMap(), right = topology[1].toMap(), last = topology[2].toMap();
    EXPECT_EQ(left.value(LYSpacesDisplayIdentifierKey), displays().uuid(mainDisplay));
    EXPECT_EQ(last.value(LYSpacesDisplayIdentifierKey), "Main") << "a display without a UUID";
    const auto type = [](const QVariant &space) { return space.toMap().value(LYSpaceTypeKey).toInt(); };
    const auto id = [](const QVariant &space) { return space.toMap().value(LYSpaceID64Key).toULongLong(); };
    EXPECT_EQ(type(left.value(LYSpacesSpacesKey).toList()[1]), 2);
    EXPECT_EQ(id(right.value(LYSpacesCurrentSpaceKey)), fullScreen);
    EXPECT_EQ(type(right.value(LYSpacesCurrentSpaceKey)), LYSpaceTypeFullScreen);
    // Two ordinary Spaces and the full-screen one.
    EXPECT_EQ(right.value(LYSpacesSpacesKey).toList().size(), 3);
    EXPECT_EQ(id(last.value(LYSpacesCurrentSpaceKey)), spaces().current(noUUID));

    // The two queries are each other's inverse: the Space gives the window, and the window gives
    // the Space.
    EXPECT_EQ(spaces().copyWindowsWithOptionsAndTags(spaces().mainConnection(), 0, {fullScreen}, 2, 0, 0),
              QVariant(QVariantList{window.number()}));
    EXPECT_EQ(spaces().copySpacesForWindows(spaces().mainConnection(), 7, {window.number()}),
              QVariant(QVariantList{QVariant::fromValue(fullScreen)}));

    // A fixed answer is handed out as it is, even when it is no list, so callers can be tried with
    // a shape they do not expect.
    spaces().answerTopology(QVariant(true));
    EXPECT_EQ(spaces().copyManagedDisplaySpaces(spaces().mainConnection()), QVariant(true));
    // The fixed answer is taken back first so that it cannot stand in for the reply of an
    // unavailable service, which is an invalid QVariant and not an empty list.
    spaces().answerTopology(std::nullopt);
    spaces().setAvailable(false);
    EXPECT_FALSE(spaces().copyManagedDisplaySpaces(spaces().mainConnection()).isValid());
    EXPECT_FALSE(spaces().copySpacesForWindows(0, 7, {window.number()}).isValid());
}

} // namespace
