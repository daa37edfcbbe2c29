/*
 * Builds one small simulated desktop and checks its state as JSON, when the dump file is written,
 * and when the desktop's change count moves. The fixture's constructor makes the same world for
 * each test: two editor windows with a panel in front. A test then changes the desktop through its
 * parts, such as the event tap or the session, and calls SimWorldState::read again, since a state
 * read earlier keeps the values of its moment.
 */
#include "platform/sim/SimWorldState.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimStateDump.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimWorldFile.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

namespace {

// The state of a world with the program's panel shown over a focused window,
// as the dump writes it.
class SimWorldStateTest : public LYTestFixture {
  protected:
    SimWorldStateTest() {
        QString message;
        SimWorldFile::read(R"({
            "displays": [{"name": "Main", "frame": [0, 0, 1440, 900]}],
            "applications": [
                {"bundleID": "com.example.editor", "name": "Editor", "windows": [
                    {"title": "notes", "frame": [100, 100, 500, 400], "space": "all"},
                    {"title": "draft", "frame": [300, 200, 500, 400], "focused": true}]}
            ],
            "dock": {"kept": ["com.example.editor"]},
            "pointer": [10, 10]})",
                           "w.json", &message)
            ->build(desktop());
        // The panel is added once the world is built, which puts it in front of the editor's
        // windows. The first test looks for its level and alpha in the dump.
        desktop().services().ownWindows->windowShown({.title = "应用条",
                                                      .frame = QRectF(400, 300, 600, 120),
                                                      .level = 25,
                                                      .alpha = 0.5,
                                                      .panel = true});
    }
    // Passes the hot keys so that the dump can list them; calls of SimWorldState::read(desktop())
    // go without them.
    QJsonObject json() { return SimWorldState::read(desktop(), &symbolic).toJson(); }

    SimSymbolicHotKeys symbolic{(home() + "/symbolic-hotkeys.json").toStdString()};
};

TEST_F(SimWorldStateTest, TheDumpListsDisplaysAndWindowsFrontToBackWithFocusSpacesAndPanels) {
    symbolic.setEnabled(1, false);
    desktop().eventTap().inject(SimFlagsChanged(LYEventFlagCommand | LYEventFlagOption));
    const QJsonObject state = json();

    const QJsonObject display = state["displays"][0].toObject();
    EXPECT_EQ(display["name"], "Main");
    EXPECT_EQ(display["frame"], QJsonArray({0, 0, 1440, 900}));
    // The visible frame starts 25 below the top and ends 68 above the bottom, which leaves a
    // height of 807.
    EXPECT_EQ(display["visibleFrame"], QJsonArray({0, 25, 1440, 900 - 25 - 68}));
    EXPECT_EQ(display["spaces"], QJsonArray({display["currentSpace"]}));

    const QJsonArray windows = state["windows"].toArray();
    ASSERT_EQ(windows.size(), 3);
    const QJsonObject panel = windows[0].toObject();
    EXPECT_EQ(panel["title"], "应用条");
    EXPECT_EQ(panel["application"], "local.lanye.mac");
    EXPECT_EQ(panel["panel"], true);
    EXPECT_EQ(panel["alpha"], 0.5);
    EXPECT_EQ(panel["level"], 25);
    EXPECT_EQ(panel["focused"], false) << "a panel never takes focus";
    const QJsonObject draft = windows[1].toObject();
    EXPECT_EQ(draft["title"], "draft");
    EXPECT_EQ(draft["application"], "com.example.editor");
    EXPECT_EQ(draft["frame"], QJsonArray({300, 200, 500, 400}));
    EXPECT_EQ(draft["space"], display["currentSpace"]);
    EXPECT_EQ(draft["focused"], true);
    // The notes window is first in the world's JSON but last here, behind the focused draft. Its
    // space is the word "all" where draft has an id.
    EXPECT_EQ(windows[2].toObject()["space"], "all");
    EXPECT_EQ(windows[2].toObject()["focused"], false);

    EXPECT_EQ(state["frontmost"], "com.example.editor");
    EXPECT_EQ(state["modifiers"], QJsonArray({"command", "option"}));
    EXPECT_EQ(state["symbolicHotKeys"], QJsonObject({{"commandTab", false}, {"commandShiftTab", true}}));
    EXPECT_EQ(state["screenLocked"], false);
    EXPECT_EQ(state["dock"].toObject()["hovered"], QJsonValue());
    // Until here the pointer is at (10, 10), off the Dock's item, so hovered was null. The item's
    // frame comes from a fresh read, which keeps the Dock's layout numbers out of the test.
    desktop().eventTap().setPointerLocation(SimWorldState::read(desktop()).dockItems[0].frame.center());
    EXPECT_EQ(json()["dock"].toObject()["hovered"], "com.example.editor");
}

TEST_F(SimWorldStateTest, TheDumpIsRewrittenOnlyWhenTheStateChanged) {
    const QString path = home() + "/state.json";
    SimStateDump dump(path);
    dump.write(SimWorldState::read(desktop()));
    const QJsonObject written = QJsonDocument::fromJson(LYReadTestFile(path)).object();
    EXPECT_EQ(written, SimWorldState::read(desktop()).toJson());
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // With the file gone, writing an equal state again would show itself by creating it. The dump
    // therefore has to compare with the state it last wrote, not with the disk.
    QFile::remove(path);
    dump.write(SimWorldState::read(desktop()));
    EXPECT_FALSE(QFile::exists(path)) << "the same state is not written again";

    desktop().session().lockScreen();
    dump.write(SimWorldState::read(desktop()));
    EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(path)).object()["screenLocked"], true);
}

// What shows the world re-reads it only when the change count moved: every
// change a person could see moves it, and a change that changes nothing
// leaves it, so nothing is read while nothing happens.
TEST_F(SimWorldStateTest, TheChangeCountMovesExactlyWhenTheStateChanges) {
    // The state is a temporary here, so only the window's number is taken from it. The references
    // must stay valid through the cases, which hide, minimize and reorder windows but close none.
    SimWindow &draft = *desktop().window(SimWorldState::read(desktop()).focusedWindow()->number);
    SimWindow &panel = *desktop().window(desktop().windowOrder().first());
    SimApplication &editor = *desktop().application(draft.pid());
    // The cases run in order on one desktop, each starting from what the one before left. The
    // pairs depend on that: the first takes draft's x from 300 to 320, the second sets 320 again
    // and must leave the count alone.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"a window moved", [&] { draft.setFrame(QRectF(320, 200, 500, 400)); }},
        {"its frame set again", [&] { draft.setFrame(QRectF(320, 200, 500, 400)); }},
        {"the panel faded", [&] { panel.setAlpha(0.25); }},
        {"its alpha set again", [&] { panel.setAlpha(0.25); }},
        {"the panel ordered below the window",
         [&] { desktop().orderWindowBelow(panel.number(), draft.number()); }},
        {"and again", [&] { desktop().orderWindowBelow(panel.number(), draft.number()); }},
        {"a title changed", [&] { draft.setTitle("final"); }},
        {"the pointer moved", [&] { desktop().eventTap().setPointerLocation(QPointF(20, 20)); }},
        {"the pointer set where it is", [&] { desktop().eventTap().setPointerLocation(QPointF(20, 20)); }},
        {"Shift held", [&] { desktop().eventTap().setModifierFlags(LYEventFlagShift); }},
        {"the screen locked", [&] { desktop().session().lockScreen(); }},
        {"the editor hidden", [&] { editor.hide(); }},
        {"and shown", [&] { editor.unhide(); }},
        {"another application launched",
         [&] {
             desktop().launchApplication({"com.example.mail", "Mail"});
         }},
        {"a window minimized", [&] { draft.setMinimized(true); }},
        {"a Space added",
         [&] { desktop().spaces().addSpace(SimWorldState::read(desktop()).displays[0].id); }},
    };
    for (const auto &c : cases) {
        const SimWorldState before = SimWorldState::read(desktop());
        const quint64 count = desktop().changeCount();
        c.change();
        // Fails both when a visible change leaves the count and when the count moves for an equal
        // state. For "the panel faded" both sides are true, for "its alpha set again" both are
        // false.
        EXPECT_EQ(desktop().changeCount() != count, SimWorldState::read(desktop()) != before) << c.name;
    }
}

TEST_F(SimWorldStateTest, AFailedWriteIsTriedAgainWithTheNextState) {
    const QString path = home() + "/missing/state.json";
    SimStateDump dump(path);
    dump.write(SimWorldState::read(desktop()));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QDir().mkpath(home() + "/missing"));
    // Nothing has changed since the first attempt, so this writes only if the failed one was not
    // remembered as written.
    dump.write(SimWorldState::read(desktop()));
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
