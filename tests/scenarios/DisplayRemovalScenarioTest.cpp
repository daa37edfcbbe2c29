#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "desktop/SimInput.h"
#include "desktop/SimScriptPlayer.h"
#include "platform/sim/SimEventScript.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "ui/QYOwnWindow.h"

#include <QMainWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char *const kEditorWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1920, 1200], "main": true},
                 {"name": "Side", "frame": [1920, 0, 1920, 1080]}],
    "applications": [{"bundleID": "com.example.editor", "name": "Editor", "windows": [
        {"title": "draft", "frame": [100, 100, 800, 600], "focused": true}]}]
})";

// A film plays full screen on the side display; the Dock keeps its player.
const char *const kFilmWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1920, 1200], "main": true},
                 {"name": "Side", "frame": [1920, 0, 1920, 1080]}],
    "applications": [
        {"bundleID": "com.example.editor", "name": "Editor", "windows": [
            {"title": "draft", "frame": [100, 100, 800, 600], "focused": true}]},
        {"bundleID": "com.example.player", "name": "Player", "windows": [
            {"title": "film", "frame": [2020, 100, 800, 600], "fullScreen": true}]}],
    "dock": {"kept": ["com.example.editor", "com.example.player"]}
})";

// The program on two displays side by side, the main one on the left.
class DisplayRemovalScenarioTest : public DelegateScenarioFixture {
  protected:
    explicit DisplayRemovalScenarioTest(const char *worldFile = kEditorWorld) {
        QString message;
        const std::optional<SimWorld> world = SimWorldFile::read(worldFile, "world.json", &message);
        EXPECT_TRUE(world) << message.toStdString();
        world->build(desktop());
        delegate.applicationDidFinishLaunching();
    }
    ~DisplayRemovalScenarioTest() override { delegate.applicationWillTerminate(); }

    // Plays the event script to its end, and what it set off.
    void play(const QByteArray &events) {
        QString message;
        const std::optional<SimEventScript> script =
            SimEventScript::read(events, "events.json", {{"Studio", 1}, {"Side", 1}}, &message);
        ASSERT_TRUE(script) << message.toStdString();
        SimScriptPlayer player(desktop(), input, *script);
        player.start();
        dispatch().runUntilIdle();
        ASSERT_TRUE(player.finished());
    }

    // The first window the state lists whose title starts so.
    static const SimWorldState::Window *titled(const SimWorldState &state, const QString &title) {
        for (const SimWorldState::Window &window : state.windows)
            if (window.title.startsWith(title))
                return &window;
        return nullptr;
    }

    SimInput input{desktop()};
    QYAppDelegate delegate{};
};

class FilmDisplayRemovalScenarioTest : public DisplayRemovalScenarioTest {
  protected:
    FilmDisplayRemovalScenarioTest() : DisplayRemovalScenarioTest(kFilmWorld) {}
};

// As the window server does on a Mac, a display that goes takes none of the
// program's windows with it: the workspace window on it comes onto the main
// display, at the same place from the top left of the visible frame; one on
// the display that stays keeps its place there when the main display goes
// and the origin moves. The real window moves, and the window lists say so.
TEST_F(DisplayRemovalScenarioTest, TheWorkspaceWindowOnADisplayThatGoesComesOntoTheMainOne) {
    const struct {
        const char *removed;
        QRectF before, after;
    } cases[] = {
        {"Side", QRectF(2020, 300, 1200, 800), QRectF(100, 300, 1200, 800)},
        {"Studio", QRectF(2120, 200, 1200, 800), QRectF(200, 200, 1200, 800)},
    };
    QWidget *window = delegate.workspace()->workspace().window();
    ASSERT_TRUE(window->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        if (!desktop().displayNamed("Side"))
            desktop().addDisplay({.bounds = QRectF(1920, 0, 1920, 1080), .name = "Side"});
        QYSetWindowFrame(window, c.before);
        ASSERT_EQ(QYWindowFrame(window), c.before);

        play(QStringLiteral(R"({"events": [{"type": "removeDisplay", "display": "%1"}]})")
                 .arg(c.removed)
                 .toUtf8());
        EXPECT_EQ(QYWindowFrame(window), c.after);
        const SimWindow *listed = desktop().window(QYOwnWindowNumber(window));
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->frame(), c.after);
    }
}

// Windows out of sight when their display goes come onto the main display as
// the shown ones do, so that they come back on a display: the workspace
// window while the program is hidden shows again where the window server put
// it, by a second start as by an unhiding (a click on its Dock icon); a
// hidden application's window and a minimized one gather too.
TEST_F(DisplayRemovalScenarioTest, WindowsOutOfSightOnADisplayThatGoesComeBackOnTheMainOne) {
    const std::pair<const char *, std::function<void()>> roads[] = {
        {"a second start", [&] { EXPECT_TRUE(channel.post("local.lanye.reopen")); }},
        {"an unhiding", [&] { desktop().ownApplication().unhide(); }},
    };
    QWidget *workspace = delegate.workspace()->workspace().window();
    for (const auto &[road, showAgain] : roads) {
        SCOPED_TRACE(road);
        if (!desktop().displayNamed("Side"))
            desktop().addDisplay({.bounds = QRectF(1920, 0, 1920, 1080), .name = "Side"});
        QYSetWindowFrame(workspace, QRectF(2020, 300, 1200, 800));
        SimApplication &player =
            desktop().launchApplication({.bundleID = "com.example.player", .name = "Player"});
        SimWindow &song = player.addWindow({.frame = QRectF(2120, 400, 600, 400)});
        SimWindow &photo = player.addWindow({.frame = QRectF(3000, 500, 600, 400)});
        photo.setMinimized(true);
        player.hide();
        desktop().ownApplication().hide();
        dispatch().runUntilIdle();
        ASSERT_FALSE(workspace->isVisible());

        play(R"({"events": [{"type": "removeDisplay", "display": "Side"}]})");
        showAgain();
        dispatch().runUntilIdle();

        ASSERT_TRUE(workspace->isVisible());
        EXPECT_EQ(QYWindowFrame(workspace), QRectF(100, 300, 1200, 800));
        const SimWindow *listed = desktop().window(QYOwnWindowNumber(workspace));
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->frame(), QRectF(100, 300, 1200, 800));
        EXPECT_EQ(song.frame(), QRectF(200, 400, 600, 400));
        EXPECT_EQ(photo.frame(), QRectF(1080, 500, 600, 400));
    }
}

// A full-screen Space holds its one window: the workspace window that opens
// on the display where the film plays full screen joins that display's
// ordinary Space. The display goes while the program is hidden: the film
// keeps a full-screen Space of its own on the main display, which a click on
// the player's Dock icon shows, the film filling the display.
TEST_F(FilmDisplayRemovalScenarioTest, AFullScreenWindowOfADisplayThatGoesWhileTheProgramIsHiddenComesBack) {
    QWidget *workspace = delegate.workspace()->workspace().window();
    workspace->hide();
    QYSetWindowFrame(workspace, QRectF(2020, 300, 1200, 700));
    workspace->show();
    dispatch().runUntilIdle();
    const quint32 side = desktop().displayNamed("Side");
    EXPECT_EQ(desktop().spaces().spaceOf(QYOwnWindowNumber(workspace)),
              desktop().spaces().spaces(side).first());
    EXPECT_TRUE(desktop().spaces().isFullScreen(desktop().spaces().current(side)));
    desktop().ownApplication().hide();
    dispatch().runUntilIdle();
    ASSERT_FALSE(workspace->isVisible());
    const SimWorldState before = SimWorldState::read(desktop());
    const auto player =
        std::find_if(before.dockItems.begin(), before.dockItems.end(),
                     [](const SimDock::Item &item) { return item.bundleID == "com.example.player"; });
    ASSERT_NE(player, before.dockItems.end());

    play(QStringLiteral(R"({"events": [{"type": "removeDisplay", "display": "Side"},
                                       {"type": "click", "at": [%1, %2]}]})")
             .arg(player->frame.center().x())
             .arg(player->frame.center().y())
             .toUtf8());

    const SimWorldState state = SimWorldState::read(desktop());
    ASSERT_EQ(state.displays.size(), 1);
    const SimWorldState::Window *film = titled(state, "film");
    ASSERT_NE(film, nullptr);
    EXPECT_TRUE(film->fullScreen);
    EXPECT_TRUE(film->onScreen);
    EXPECT_EQ(film->frame, state.displays[0].frame);
    EXPECT_TRUE(state.displays[0].spaces.contains(film->space));
    EXPECT_EQ(state.displays[0].currentSpace, film->space);
    EXPECT_EQ(state.frontmost()->bundleID, "com.example.player");
}

} // namespace
