/*
 * Checks that an application which has quit can be launched again through the running program and
 * the Dock. The fixture builds a simulated world from JSON, writes the switcher's settings file
 * and only then launches the delegate, so both are in place at startup. The test takes three roads
 * in turn on that one desktop: quit the application, play scripted input, read the world's state
 * anew and compare it. Each round therefore starts from what the round before left running.
 */
#include "app/QYAppDelegate.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYDataFileNames.h"
#include "base/LYPaths.h"
#include "desktop/SimInput.h"
#include "desktop/SimScriptPlayer.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEventScript.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString Notes = QStringLiteral("com.example.notes");

// The program on a laptop with a Dock, where 笔记 runs from the start, kept in
// the Dock and on the app switcher's own list under N, with the direct
// shortcut ⌘⌥N.
class ApplicationRelaunchScenarioTest : public DelegateScenarioFixture {
  protected:
    ApplicationRelaunchScenarioTest() {
        QString message;
        const std::optional<SimWorld> world = SimWorldFile::read(R"({
            "displays": [{"name": "内建显示器", "frame": [0, 0, 1440, 900]}],
            "applications": [
                {"bundleID": "com.example.notes", "name": "笔记", "windows": [
                    {"title": "第一页", "frame": [100, 100, 600, 400]}]},
                {"bundleID": "com.example.mail", "name": "邮件", "windows": [
                    {"title": "收件箱", "frame": [700, 200, 600, 400], "focused": true}]}],
            "dock": {"orientation": "bottom", "kept": ["com.example.notes", "com.example.mail"]}
        })",
                                                                 "world.json", &message);
        EXPECT_TRUE(world) << message.toStdString();
        world->build(desktop());
        QJsonObject switcher = LYDefaultSwitcherSettings();
        switcher["mode"] = LYModeCustom;
        switcher["directShortcutsEnabled"] = true;
        switcher["applications"] = QJsonArray{QJsonObject{{"bundleID", Notes},
                                                          {"name", "笔记"},
                                                          {"path", "/Applications/笔记.app"},
                                                          {"key", "N"},
                                                          {"shortcutModifiers", 0x180000}}};
        LYWriteTestFile(LYDataFile(LYSwitcherFileName), QJsonDocument(switcher).toJson());
        delegate.applicationDidFinishLaunching();
        // The clock is virtual: a second is stepped over and the queued work run, so that what the
        // launch scheduled within it is done before a test begins.
        dispatch().advance(1);
        dispatch().runUntilIdle();
    }
    // The delegate is a member, so it is still alive in this body and can shut down before it and
    // the base class's desktop are destroyed.
    ~ApplicationRelaunchScenarioTest() override { delegate.applicationWillTerminate(); }

    void play(const QString &events) {
        QString message;
        const std::optional<SimEventScript> script =
            SimEventScript::read(events.toUtf8(), "events.json", {}, &message);
        ASSERT_TRUE(script) << message.toStdString();
        // The player lives only as long as this call, so the queue has to run dry before it goes
        // out of scope.
        SimScriptPlayer player(desktop(), input, *script);
        player.start();
        dispatch().runUntilIdle();
        ASSERT_TRUE(player.finished());
    }
    // Quits 笔记 as ⌘Q in it does.
    void quitNotes() {
        // The loop walks a state read before the quit and finds the process by its pid in the live
        // desktop. In the first round that is the process from the world file, in later rounds the
        // one the previous road launched.
        for (const SimWorldState::Application &app : SimWorldState::read(desktop()).applications)
            if (app.bundleID == Notes)
                desktop().application(app.pid)->quit();
        dispatch().runUntilIdle();
    }
    QPointF notesIcon() {
        for (const SimDock::Item &item : desktop().dock().items())
            if (item.bundleID == Notes)
                return item.frame.center();
        return {};
    }

    SimInput input{desktop()};
    QYAppDelegate delegate{};
};

// An application that ran from the start and quit is still installed: the
// app bar, its direct shortcut and its Dock icon each launch it again as one
// that never ran, frontmost with a new window named after it.
TEST_F(ApplicationRelaunchScenarioTest, AQuitApplicationOpensAgainOnEveryRoad) {
    // Read once, while the application still runs; the click in the third round relies on the kept
    // icon staying at this place through the quits.
    const QPointF icon = notesIcon();
    const struct {
        const char *road;
        QString events;
    } roads[] = {
        {"app bar", R"({"events": [
            {"type": "modifiers", "modifiers": ["control", "option"]},
            {"type": "keyDown", "key": "N", "modifiers": ["control", "option"]},
            {"type": "keyUp", "key": "N", "modifiers": ["control", "option"]},
            {"type": "modifiers", "modifiers": []}]})"},
        {"direct shortcut", R"({"events": [
            {"type": "keyDown", "key": "N", "modifiers": ["command", "option"]},
            {"type": "keyUp", "key": "N", "modifiers": ["command", "option"]}]})"},
        {"Dock icon",
         QStringLiteral(R"({"events": [{"type": "click", "at": [%1, %2]}]})").arg(icon.x()).arg(icon.y())},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        quitNotes();
        // Without this the checks below could pass on an application that never left the front.
        ASSERT_NE(SimWorldState::read(desktop()).frontmost()->bundleID, Notes);

        play(road.events);
        const SimWorldState state = SimWorldState::read(desktop());
        ASSERT_TRUE(state.frontmost());
        EXPECT_EQ(state.frontmost()->bundleID, Notes);
        QStringList titles;
        for (const SimWorldState::Window &window : state.windows)
            if (window.application == Notes)
                titles << window.title;
        // The whole list is compared: a restored 第一页 or a second new window fails here just as no
        // window at all does.
        EXPECT_EQ(titles, QStringList{"笔记"});
    }
    EXPECT_TRUE(alerts().shownAlerts().isEmpty()) << alerts().shownAlerts().value(0).detail.toStdString();
}

} // namespace
