/*
 * Plays JSON event scripts against a simulated desktop and checks what they did to it. The fixture
 * builds the world and registers one hot key; each test parses its script through player(), sets
 * the callbacks it needs and only then calls start(). Events run as the dispatcher is drained, and
 * a script's wait ends only when the test advances the virtual clock. Results are read back as
 * SimWorldState snapshots, so a snapshot has to be taken after the events it should show.
 */
#include "desktop/SimScriptPlayer.h"
#include "desktop/SimInput.h"
#include "platform/HotKeys.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "support/LYTestFixture.h"

#include <QStringList>

namespace {

// Must agree with the display in the fixture's world, by name and by its 2 spaces: scripts are
// parsed against this map, not against the built world.
const QMap<QString, int> kDisplays{{"内建显示器", 2}};

// A script played on the virtual clock into a world with two windows and a
// registered hot key.
class SimScriptPlayerTest : public LYTestFixture {
  protected:
    SimScriptPlayerTest() {
        QString message;
        const std::optional<SimWorld> world = SimWorldFile::read(R"({
            "displays": [{"name": "内建显示器", "frame": [0, 0, 1440, 900], "spaces": 2}],
            "applications": [
                {"bundleID": "com.example.editor", "name": "Editor", "windows": [
                    {"title": "behind", "frame": [100, 100, 400, 300]}]},
                {"bundleID": "com.example.browser", "name": "Browser", "windows": [
                    {"title": "front", "frame": [600, 100, 400, 300], "focused": true}]}
            ]})",
                                                                 "w.json", &message);
        world->build(desktop());
        HotKeys::HotKeyRef ref = 0;
        HotKeys::HandlerRef handler = 0;
        desktop().hotKeys().installHandler(
            LYHotKeyTarget::Application, {{LYKeyboardEventClass, LYHotKeyPressedKind}},
            [this](const LYHotKeyEvent &) {
                // Stamped with the virtual clock, so a test can check when the press arrived as
                // well as that it came once.
                pressedAt.push_back(LYUptime());
                return LYNoErr;
            },
            &handler);
        // Key code 123 with Command and Option is the chord that the first test's script spells as
        // "Left" with "command" and "option".
        desktop().hotKeys().registerHotKey(123, LYCarbonCommandKey | LYCarbonOptionKey,
                                           {LYFourCharCode("LYQL"), 1}, LYHotKeyTarget::Application, 0, &ref);
    }

    SimScriptPlayer player(const QByteArray &text) {
        QString message;
        std::optional<SimEventScript> script = SimEventScript::read(text, "e.json", kDisplays, &message);
        EXPECT_TRUE(script) << message.toStdString();
        // A script that fails to parse has already failed the test above; the empty one in its
        // place lets the test run on without reading an empty optional.
        return SimScriptPlayer(desktop(), input, script.value_or(SimEventScript()));
    }
    QString frontmost() { return SimWorldState::read(desktop()).frontmost()->bundleID; }

    SimInput input{desktop()};
    std::vector<double> pressedAt;
};

TEST_F(SimScriptPlayerTest, EventsPlayInOrderAndWaitsHoldTheRestOnTheClock) {
    SimScriptPlayer played = player(R"({"events": [
        {"type": "click", "at": [200, 300]},
        {"type": "keyDown", "key": "Left", "modifiers": ["command", "option"]},
        {"type": "keyUp", "key": "Left", "modifiers": ["command", "option"]},
        {"type": "wait", "ms": 1500},
        {"type": "addDisplay", "name": "LG", "frame": [1440, 0, 1280, 800]},
        {"type": "switchSpace", "display": "内建显示器", "space": 2},
        {"type": "lockScreen"},
        {"type": "quit"}
    ]})");
    int quits = 0;
    played.onQuit = [&] { ++quits; };
    // Taken before the script starts. The events ahead of the wait use no virtual time, so the hot
    // key's stamp can be compared for exact equality.
    const double start = LYUptime();
    played.start();
    dispatch().runUntilIdle();

    // The click at (200, 300) lies inside "behind", which spans x 100 to 500 and y 100 to 400, and
    // left of "front", which begins at x 600.
    EXPECT_EQ(frontmost(), "com.example.editor") << "the click brought the window behind to the front";
    EXPECT_EQ(pressedAt, std::vector<double>{start}) << "the chord reached the registered hot key";
    EXPECT_EQ(SimWorldState::read(desktop()).displays.size(), 1) << "the wait holds the rest";
    EXPECT_FALSE(played.finished());

    // 1.5 seconds is exactly the script's wait of 1500 ms; draining again then plays the events it
    // held back.
    dispatch().advance(1.5);
    dispatch().runUntilIdle();
    const SimWorldState state = SimWorldState::read(desktop());
    EXPECT_EQ(state.displays.size(), 2);
    // Scripts count spaces from 1, so space 2 is index 1 here.
    EXPECT_EQ(state.displays[0].currentSpace, state.displays[0].spaces[1]);
    EXPECT_TRUE(state.screenLocked);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(played.finished());
}

// One display per UUID: a display added with the UUID a present display
// holds is refused as its event plays, with the script's file, line and
// place, and the world keeps the one; so are a later event that names the
// display left out and the unplugging of the last display there is, and the
// rest of the script plays on.
TEST_F(SimScriptPlayerTest, ADisplayAddedWithTheUUIDOfAPresentOneIsRefusedAsItPlays) {
    SimScriptPlayer played = player(R"({"events": [
        {"type": "addDisplay", "name": "LG", "frame": [1440, 0, 1280, 800],
         "uuid": "3F2B7C91-6D4E-4A8B-9E15-C0D2A7B4E861"},
        {"type": "addDisplay", "name": "Twin", "frame": [-1280, 0, 1280, 800],
         "uuid": "3f2b7c91-6d4e-4a8b-9e15-c0d2a7b4e861"},
        {"type": "switchSpace", "display": "Twin", "space": 1},
        {"type": "removeDisplay", "display": "内建显示器"},
        {"type": "removeDisplay", "display": "LG"},
        {"type": "lockScreen"}
    ]})");
    QStringList refusals;
    played.onRefusal = [&](const QString &message) { refusals << message; };
    played.start();
    dispatch().runUntilIdle();

    const SimWorldState state = SimWorldState::read(desktop());
    // Fatal on a mismatch, because the next checks index the first display.
    ASSERT_EQ(state.displays.size(), 1);
    EXPECT_EQ(state.displays[0].name, "LG");
    EXPECT_EQ(state.displays[0].uuid, "3F2B7C91-6D4E-4A8B-9E15-C0D2A7B4E861");
    EXPECT_TRUE(state.screenLocked);
    EXPECT_EQ(refusals,
              QStringList({
                  "事件脚本“e.json”第 5 行，events[1].uuid：显示器“LG”已使用这个 UUID，"
                  "每台显示器的 UUID 各不相同；这台显示器没有接上",
                  "事件脚本“e.json”第 6 行，events[2].display：此时没有名为“Twin”的显示器（它没有接上）",
                  "事件脚本“e.json”第 8 行，events[4].display：不能拔掉最后一个显示器",
              }));
}

} // namespace
