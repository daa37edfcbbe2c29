#include "platform/sim/SimEventScript.h"
#include "platform/HotKeys.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScriptPlayer.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "support/LYTestFixture.h"

namespace {

const QMap<QString, int> kDisplays{{"内建显示器", 2}};

struct RefusedScript {
    const char *fault;
    QByteArray text;
    QString message;
};

TEST(SimEventScriptTest, AFaultyScriptIsRefusedNamingItsLineAndPlace) {
    const std::vector<RefusedScript> cases{
        {"not JSON", "{\"events\": [\n{\"type\": \"wait\" \"ms\": 5}\n]}",
         "事件脚本“e.json”第 2 行：不是有效的 JSON"},
        {"an unknown type", "{\"events\": [\n{\"type\": \"wait\", \"ms\": 5},\n{\"type\": \"jump\"}\n]}",
         "事件脚本“e.json”第 3 行，events[1].type：应为以下之一：keyDown、"},
        {"a key of another type", "{\"events\": [\n{\"type\": \"wait\",\n\"to\": [1, 2]}\n]}",
         "第 3 行，events[0].to：未知的键“to”；可用的键：type、ms"},
        {"a key it does not know", "{\"events\": [\n{\"type\": \"keyDown\", \"key\": \"Ctrl+Left\"}\n]}",
         "第 2 行，events[0].key：不认识这个键"},
        {"a modifier it does not know",
         "{\"events\": [{\"type\": \"keyDown\", \"key\": \"Left\",\n\"modifiers\": [\"command\", "
         "\"hyper\"]}]}",
         "第 2 行，events[0].modifiers[1]：应为以下之一：command、option、control、shift"},
        {"a wait beyond ten minutes", "{\"events\": [\n{\"type\": \"wait\", \"ms\": 600001}]}",
         "第 2 行，events[0].ms：应为 0 到 600000 之间的整数"},
        {"a display removed before",
         "{\"events\": [{\"type\": \"addDisplay\", \"name\": \"LG\", \"frame\": [1440, 0, 800, 600]},\n"
         "{\"type\": \"removeDisplay\", \"display\": \"LG\"},\n{\"type\": \"switchSpace\", \"display\": "
         "\"LG\", \"space\": 1}]}",
         "第 3 行，events[2].display：此时没有名为“LG”的显示器"},
        {"a Space the display has not",
         "{\"events\": [\n{\"type\": \"switchSpace\", \"display\": \"内建显示器\", \"space\": 3}]}",
         "第 2 行，events[0].space：应为 1 到 2 之间的整数"},
        {"a display larger than can be drawn",
         "{\"events\": [\n{\"type\": \"addDisplay\", \"name\": \"Wall\", \"frame\": [0, 0, 30000, 30000]}]}",
         "第 2 行，events[0].frame：显示器的每条边都应在 -16384 到 16384 之间"},
        {"the last display unplugged",
         "{\"events\": [\n{\"type\": \"removeDisplay\", \"display\": \"内建显示器\"}]}",
         "第 2 行，events[0].display：不能拔掉最后一个显示器"},
    };
    for (const RefusedScript &refused : cases) {
        QString message;
        EXPECT_FALSE(SimEventScript::read(refused.text, "e.json", kDisplays, &message)) << refused.fault;
        EXPECT_TRUE(message.contains(refused.message)) << refused.fault << ": " << message.toStdString();
    }
}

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
                pressedAt.push_back(LYUptime());
                return LYNoErr;
            },
            &handler);
        desktop().hotKeys().registerHotKey(123, LYCarbonCommandKey | LYCarbonOptionKey,
                                           {LYFourCharCode("LYQL"), 1}, LYHotKeyTarget::Application, 0, &ref);
    }

    SimScriptPlayer player(const QByteArray &text) {
        QString message;
        std::optional<SimEventScript> script = SimEventScript::read(text, "e.json", kDisplays, &message);
        EXPECT_TRUE(script) << message.toStdString();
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
    const double start = LYUptime();
    played.start();
    dispatch().runUntilIdle();

    EXPECT_EQ(frontmost(), "com.example.editor") << "the click brought the window behind to the front";
    EXPECT_EQ(pressedAt, std::vector<double>{start}) << "the chord reached the registered hot key";
    EXPECT_EQ(SimWorldState::read(desktop()).displays.size(), 1) << "the wait holds the rest";
    EXPECT_FALSE(played.finished());

    dispatch().advance(1.5);
    dispatch().runUntilIdle();
    const SimWorldState state = SimWorldState::read(desktop());
    EXPECT_EQ(state.displays.size(), 2);
    EXPECT_EQ(state.displays[0].currentSpace, state.displays[0].spaces[1]);
    EXPECT_TRUE(state.screenLocked);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(played.finished());
}

} // namespace
