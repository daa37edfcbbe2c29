/*
 * Checks both outcomes of reading a world described in JSON: a faulty text must be refused with a
 * message that says where the fault is, and a sound one must give the desktop it describes. The
 * building tests follow one path: text to a world, the world built onto the fixture's desktop, the
 * desktop read back as a state, and the checks made on that state. The demo world comes ready made
 * and may be fitted to an area before it is built. A state is a snapshot, so a test that changes
 * the desktop afterwards has to read it again.
 */
#include "platform/sim/SimWorldFile.h"
#include "platform/Displays.h"
#include "platform/MediaRemote.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimWorldState.h"
#include "support/LYTestFixture.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Returns the message of a read that must fail. The file name passed here is the one the messages
// quote.
QString refusal(const QByteArray &text) {
    QString message;
    EXPECT_FALSE(SimWorldFile::read(text, "w.json", &message)) << text.toStdString();
    return message;
}

struct RefusedWorld {
    const char *fault;
    QByteArray text;
    // A part of the full message is enough, so a case may leave out the opening with the file
    // name.
    QString message;
};

// Each refusal names the line and the place of the first fault.
TEST(SimWorldFileTest, AFaultyWorldIsRefusedNamingItsLineAndPlace) {
    // Kept on one line, so that the line numbers in the cases are easy to count, and given two
    // Spaces, which is where the range 1 to 2 in a message below comes from.
    const QByteArray display = R"({"name": "A", "frame": [0, 0, 1280, 800], "spaces": 2})";
    const std::vector<RefusedWorld> cases{
        {"not JSON", "{\n\"displays\": [\n" + display + ",\n]\n}",
         "世界文件“w.json”第 4 行：不是有效的 JSON"},
        {"no displays", "{\n\"applications\": []\n}", "世界文件“w.json”第 1 行，displays：缺少这一项"},
        {"a frame of three numbers", "{\"displays\": [\n{\"frame\": [0, 0, 1280]}\n]}",
         "世界文件“w.json”第 2 行，displays[0].frame：应为 [x, y, 宽, 高] 四个数"},
        {"the main display off the origin", "{\"displays\": [\n{\"frame\": [10, 0, 1280, 800]}\n]}",
         "第 2 行，displays[0].frame：主显示器的左上角应在 [0, 0]"},
        {"a misspelt key",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\",\n"
             "\"windows\": [{\"titel\": \"x\", \"frame\": [0, 0, 10, 10]}]}]}",
         "第 3 行，applications[0].windows[0].titel：未知的键“titel”"},
        {"a Space the display has not",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\",\n"
             "\"windows\": [\n{\"frame\": [0, 0, 10, 10],\n\"space\": 3}]}]}",
         "第 5 行，applications[0].windows[0].space：应为 1 到 2 之间的整数"},
        {"two focused windows",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\",\n"
             "\"windows\": [{\"frame\": [0, 0, 10, 10], \"focused\": true},\n"
             "{\"frame\": [0, 0, 10, 10], \"focused\": true}]}]}",
         "第 4 行，applications[0].windows[1].focused：只能有一个窗口获得焦点"},
        {"a Space for a window an installed application opens at launch",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\", "
             "\"running\": false,\n\"windows\": [{\"frame\": [0, 0, 10, 10], \"space\": 1}]}]}",
         "第 3 行，applications[0].windows[0].space：未知的键“space”"},
        {"a kept application the world has not",
         "{\"displays\": [" + display + "],\n\"dock\": {\"kept\": [\n\"com.example.gone\"]}}",
         "第 3 行，dock.kept[0]：世界里没有这个应用"},
        // The viewer draws displays at their true size: 100000 × 100000 asked for 40 GB.
        {"a display larger than can be drawn", "{\"displays\": [\n{\"frame\": [0, 0, 100000, 100000]}\n]}",
         "第 2 行，displays[0].frame：显示器的每条边都应在 -16384 到 16384 之间"},
        {"a display beyond what can be drawn",
         "{\"displays\": [" + display + ",\n{\"name\": \"B\", \"frame\": [16000, 0, 1280, 800]}]}",
         "第 2 行，displays[1].frame：显示器的每条边都应在 -16384 到 16384 之间"},
        {"a player's track beside its tracks",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\"}],\n"
             "\"player\": {\"application\": \"a\", \"tracks\": [{\"title\": \"x\"}],\n\"title\": \"y\"}}",
         "第 4 行，player.title：有 tracks 时，曲目写在 tracks 里"},
        {"a player without tracks",
         "{\"displays\": [" + display +
             "],\n\"applications\": [{\"bundleID\": \"a\", \"name\": \"A\"}],\n"
             "\"player\": {\"application\": \"a\",\n\"tracks\": []}}",
         "第 4 行，player.tracks：至少要有一首曲目"},
        {"a uuid that is no UUID", "{\"displays\": [\n{\"frame\": [0, 0, 1280, 800], \"uuid\": \"studio\"}]}",
         "第 2 行，displays[0].uuid：应为 8-4-4-4-12 位十六进制数字组成的 UUID"},
        {"two displays with one UUID",
         "{\"displays\": [{\"frame\": [0, 0, 1280, 800], \"uuid\": "
         "\"3F2B7C91-6D4E-4A8B-9E15-C0D2A7B4E861\"},\n"
         "{\"name\": \"B\", \"frame\": [1280, 0, 800, 600], \"uuid\": "
         "\"3f2b7c91-6d4e-4a8b-9e15-c0d2a7b4e861\"}]}",
         "第 2 行，displays[1].uuid：与另一个显示器的 UUID 相同"},
        {"control characters in a key", "{\"displays\": [" + display + "],\n\"\\u0000x\\u001b[2J\\n\": 1}",
         "第 2 行，\\u0000x\\u001B[2J\\n：未知的键“\\u0000x\\u001B[2J\\n”"},
    };
    for (const RefusedWorld &refused : cases) {
        const QString message = refusal(refused.text);
        EXPECT_TRUE(message.contains(refused.message)) << refused.fault << ": " << message.toStdString();
        // Messages quote keys from the file, so control characters in them must come out as
        // written escapes. A newline is in this category too, which keeps a message on one line.
        EXPECT_TRUE(std::none_of(message.begin(), message.end(),
                                 [](QChar c) { return c.category() == QChar::Other_Control; }))
            << refused.fault << ": the message echoes a control character";
    }
}

TEST(SimWorldFileTest, DisplaysUpToTheDrawableEdgeAreAccepted) {
    QString message;
    // The limits belong to the range: the first display ends at 16384, and the second starts at
    // -16384 and ends at 0, where the first begins.
    EXPECT_TRUE(SimWorldFile::read(R"({"displays": [{"frame": [0, 0, 16384, 16384]},
                                                   {"name": "Left", "frame": [-16384, -16384, 16384, 16384]}]})",
                                   "w.json", &message))
        << message.toStdString();
}

TEST(SimWorldFileTest, AMissingFileIsRefusedWithItsPath) {
    QTemporaryDir folder;
    QString message;
    EXPECT_FALSE(SimWorldFile::load(folder.filePath("none.json"), &message));
    EXPECT_EQ(message, QStringLiteral("无法读取世界文件“%1”：文件不存在").arg(folder.filePath("none.json")));
}

class SimWorldBuildTest : public LYTestFixture {
  protected:
    // Goes from text to a built desktop and returns what the desktop then holds. If the text is
    // refused, the failure is recorded and nothing is built, so the state returned is that of the
    // desktop as it was.
    SimWorldState built(const QByteArray &text) {
        QString message;
        const std::optional<SimWorld> world = SimWorldFile::read(text, "w.json", &message);
        EXPECT_TRUE(world) << message.toStdString();
        if (world)
            world->build(desktop());
        return SimWorldState::read(desktop());
    }
    void playsThenSkips(const char *player, const QString &next);
    // Returns a reference into state, which must therefore outlive its use. The first window with
    // the title is taken, so a world should give different titles to the windows a test looks up.
    static const SimWorldState::Window &titled(const SimWorldState &state, const QString &title) {
        for (const SimWorldState::Window &window : state.windows)
            if (window.title == title)
                return window;
        // Static, so that the reference stays valid after returning. The test is marked as failed
        // but can go on with the checks that follow.
        static const SimWorldState::Window none;
        ADD_FAILURE() << "no window " << title.toStdString();
        return none;
    }
};

// The main display may come later in the file; windows go to the Space the
// file names on the display that holds most of them, the last one is on top
// unless another is focused, and the Dock keeps its applications first.
TEST_F(SimWorldBuildTest, TheWorldIsBuiltAsTheFileDescribesIt) {
    const SimWorldState state = built(R"({
        "displays": [
            {"name": "Side", "frame": [-1024, 0, 1024, 768]},
            {"name": "Main", "frame": [0, 0, 1440, 900], "main": true, "spaces": 3, "currentSpace": 2}
        ],
        "applications": [
            {"bundleID": "com.example.notes", "name": "Notes", "color": "#102030", "windows": [
                {"title": "left", "frame": [-900, 100, 400, 300]},
                {"title": "third", "frame": [100, 100, 400, 300], "space": 3},
                {"title": "pinned", "frame": [100, 100, 200, 100], "space": "all", "level": 3}
            ]},
            {"bundleID": "com.example.editor", "name": "Editor", "windows": [
                {"title": "focused", "frame": [200, 200, 600, 400], "focused": true},
                {"title": "docked", "frame": [300, 300, 600, 400], "minimized": true}
            ]},
            {"bundleID": "com.example.hidden", "name": "Hidden", "hidden": true, "windows": [
                {"title": "hidden", "frame": [0, 0, 300, 300]}
            ]},
            {"bundleID": "com.example.calendar", "name": "Calendar", "running": false}
        ],
        "dock": {"orientation": "left", "kept": ["com.example.calendar", "com.example.notes"]},
        "pointer": [700, 450]
    })");
    ASSERT_EQ(state.displays.size(), 2);
    EXPECT_EQ(state.displays[0].name, "Main");
    EXPECT_EQ(state.displays[0].spaces.size(), 3);
    // The file counts Spaces from 1, so its currentSpace 2 is index 1 here, and the Space 3 a
    // window names is index 2.
    EXPECT_EQ(state.displays[0].currentSpace, state.displays[0].spaces[1]);
    // The Dock at the left takes its thickness off the width and moves the left edge; 25 points go
    // at the top, leaving 900 - 25 = 875.
    EXPECT_EQ(state.displays[0].visibleFrame,
              QRectF(SimDock::kThickness, 25, 1440 - SimDock::kThickness, 875))
        << "the Dock's edge of the main display";
    EXPECT_EQ(state.displays[1].frame, QRectF(-1024, 0, 1024, 768));

    // This window names no Space. It spans x -900 to -500, inside the side display at -1024 to 0,
    // and so goes to that display's current Space.
    EXPECT_EQ(titled(state, "left").space, state.displays[1].currentSpace);
    EXPECT_EQ(titled(state, "third").space, state.displays[0].spaces[2]);
    EXPECT_FALSE(titled(state, "third").onScreen);
    // A window on all Spaces, written as "all" in the file, reads back as Space 0.
    EXPECT_EQ(titled(state, "pinned").space, 0u);
    EXPECT_EQ(titled(state, "pinned").level, 3);
    EXPECT_EQ(titled(state, "left").color, QColor("#102030"));
    EXPECT_TRUE(titled(state, "docked").minimized);
    EXPECT_FALSE(titled(state, "hidden").onScreen);

    EXPECT_TRUE(titled(state, "focused").focused);
    EXPECT_EQ(state.frontmost()->bundleID, "com.example.editor");
    EXPECT_EQ(state.windows[0].title, "pinned") << "a floating window stays above the focused one";
    EXPECT_EQ(state.windows[1].title, "focused");

    QStringList dock;
    for (const SimDock::Item &item : state.dockItems)
        dock << item.bundleID + (item.running ? "" : " (not running)");
    // Kept applications come first in the order of dock.kept, running or not. The other running
    // ones follow in the file's order, a hidden application among them.
    EXPECT_EQ(dock, QStringList({"com.example.calendar (not running)", "com.example.notes",
                                 "com.example.editor", "com.example.hidden"}));
    EXPECT_EQ(state.pointer, QPointF(700, 450));
    EXPECT_EQ(desktop().workspace().urlForApplication("com.example.calendar"), "/Applications/Calendar.app")
        << "installed, so that the Dock can open it";
}

// A world whose player plays the first track, 甲 by 乐队, from 0:30; next
// plays the track named, from its start.
void SimWorldBuildTest::playsThenSkips(const char *player, const QString &next) {
    const SimWorldState state = built(QStringLiteral(R"({
        "displays": [{"name": "Main", "frame": [0, 0, 1440, 900]}],
        "applications": [{"bundleID": "com.example.player", "name": "Player"}],
        "player": %1})")
                                          .arg(QString::fromUtf8(player))
                                          .toUtf8());
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
    // helper to return void.
    ASSERT_TRUE(state.player);
    EXPECT_EQ(state.player->title, "甲");
    EXPECT_EQ(state.player->artist, "乐队");
    EXPECT_EQ(state.player->elapsed, 30);
    EXPECT_TRUE(state.player->playing);
    ASSERT_TRUE(desktop().mediaRemote().sendCommand(LYMediaRemoteCommandNextTrack));
    // Reads the desktop again, since state was taken before the command, and goes through toJson
    // so that the dumped form is checked as well.
    const QJsonObject dumped = SimWorldState::read(desktop()).toJson()["player"].toObject();
    EXPECT_EQ(dumped["title"], next);
    EXPECT_EQ(dumped["elapsed"], 0);
    EXPECT_EQ(dumped["playing"], true);
}

TEST_F(SimWorldBuildTest, ThePlayerPlaysItsTracksInOrder) {
    playsThenSkips(R"({"application": "com.example.player", "elapsed": 30, "tracks": [
                         {"title": "甲", "artist": "乐队", "album": "专辑", "duration": 200},
                         {"title": "乙", "duration": 150}]})",
                   "乙");
}

// A world written before players had tracks names its one track in the
// player itself; next starts it again.
TEST_F(SimWorldBuildTest, AWorldWithThePlayersOneTrackStillLoads) {
    // With a single track, next comes round to the same one: the title stays 甲, and elapsed
    // falling from 30 to 0 is what shows that the command took effect.
    playsThenSkips(R"({"application": "com.example.player", "title": "甲", "artist": "乐队",
                       "album": "专辑", "duration": 200, "elapsed": 30})",
                   "甲");
}

TEST_F(SimWorldBuildTest, TheDemoWorldHasTwoDisplaysTwoSpacesADockAndMusicPlaying) {
    const SimWorld demo = SimWorldFile::demo();
    ASSERT_TRUE(demo.player);
    EXPECT_TRUE(demo.player->playing);
    demo.build(desktop());
    const SimWorldState state = SimWorldState::read(desktop());
    ASSERT_EQ(state.displays.size(), 2);
    EXPECT_EQ(state.displays[0].spaces.size(), 2);
    QSet<quint64> spaces;
    QSet<QString> applications;
    for (const SimWorldState::Window &window : state.windows) {
        // A window on every Space reads as Space 0, which would make the count below 4 instead of
        // 3.
        if (window.level < 0)
            continue; // the Finder's desktop, on every Space
        spaces << window.space;
        applications << window.application;
    }
    EXPECT_EQ(spaces.size(), 3) << "windows on both Spaces of the main display and on the other display";
    EXPECT_GE(applications.size(), 4);
    EXPECT_TRUE(applications.contains(demo.player->application));
    // The Dock may also hold applications without windows, so this is a lower bound.
    EXPECT_GE(state.dockItems.size(), applications.size());
    EXPECT_TRUE(state.focusedWindow());
    ASSERT_TRUE(state.player);
    EXPECT_EQ(state.player->application, demo.player->application) << "the now-playing service tells it";
    EXPECT_TRUE(state.player->playing);
    EXPECT_EQ(desktop().automation().playerState(demo.player->application), SimPlayerState::Playing)
        << "and the player itself";
}

// On a screen smaller than the demo world, the world shrinks as a whole: its
// displays stay side by side inside the area, with the Dock, the windows and
// the pointer on them; on a screen large enough it keeps its sizes.
TEST_F(SimWorldBuildTest, TheDemoWorldFitsTheAreaItIsGivenAsAWhole) {
    SimWorld roomy = SimWorldFile::demo();
    roomy.fitTo(QSizeF(4000, 3000));
    // There is room to spare, and the world is not enlarged to fill it.
    EXPECT_EQ(roomy.displays[0].spec.bounds, SimWorldFile::demo().displays[0].spec.bounds);

    SimWorld small = SimWorldFile::demo();
    small.fitTo(QSizeF(1366, 742));
    small.build(desktop());
    const SimWorldState state = SimWorldState::read(desktop());
    const QRectF area(0, 0, 1366, 742);
    ASSERT_EQ(state.displays.size(), 2);
    // The right edge of a QRectF is x plus width, so adjoining displays have equal edges, without
    // the offset of one that QRect has.
    EXPECT_EQ(state.displays[1].frame.left(), state.displays[0].frame.right()) << "side by side";
    EXPECT_EQ(state.displays[0].frame.top(), 0);
    QRectF both;
    for (const SimWorldState::Display &display : state.displays) {
        EXPECT_TRUE(area.contains(display.frame));
        both |= display.frame;
    }
    // Lying inside the area would also hold for a world shrunk too far, so this asks for more than
    // 1300 of the 1366 points.
    EXPECT_GT(both.width(), 1300) << "the width is used";
    EXPECT_TRUE(state.displays[0].frame.contains(state.dockFrame));
    // A world without a pointer fails here too, because (-1, -1) lies outside the display.
    EXPECT_TRUE(state.displays[0].frame.contains(state.pointer.value_or(QPointF(-1, -1))));
    for (const SimWorldState::Window &window : state.windows)
        EXPECT_TRUE(both.contains(window.frame)) << window.title.toStdString();
}

// Every application of the demo world has one name: the file manager shows
// its bundle, which lists of applications read, by the name it shows itself
// (访达 at Finder.app, as on a Chinese Mac); and its icon carries its
// initial, so that icons of one colour differ.
TEST_F(SimWorldBuildTest, TheDemoWorldNamesEachApplicationOnce) {
    const SimWorld demo = SimWorldFile::demo();
    demo.build(desktop());
    for (const SimWorldApplication &app : demo.applications)
        EXPECT_EQ(desktop().workspace().displayName(app.spec.path), app.spec.name);
    const QColor blue(0x1E88E5);
    // The colour is the same in both calls, so a difference can come only from the name.
    EXPECT_NE(SimApplication::tileIcon(blue, "Finder"), SimApplication::tileIcon(blue, "Safari"));
}

} // namespace
