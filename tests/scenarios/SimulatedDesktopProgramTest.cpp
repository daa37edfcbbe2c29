/*
 * Runs the program itself as a child process and judges it from outside, by its state dump, exit
 * code, output and the files it leaves. start hands over the world file, the event script and the
 * dump path through the environment. state() reads the dump afresh on each call, and tests wait on
 * its folder until a condition holds, so that folder has to exist before the wait. What differs
 * between tests is how the program ends: by a signal, by its own refusal to start, or in TearDown.
 */
#include "base/LYDataFileNames.h"
#include "base/LYPaths.h"
#include "platform/host/HostTestEnvironment.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "support/LYProcessWait.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/HotkeyLease.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The real program on the offscreen platform with a world file, an event
// script and a state dump, as a check from outside would run it.
class SimulatedDesktopProgramTest : public ::testing::Test {
  protected:
    // A test that stops at a failed assertion, or never ends the program itself, leaves it
    // running. It is killed here and waited for, so no child outlives its test.
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Writes below the temporary root and returns the path to hand to start. A second call with
    // the same name replaces the file.
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = host.root() + "/" + name;
        LYWriteTestFile(path, bytes);
        return path;
    }
    void start(const QString &world, const QString &events) {
        QProcessEnvironment environment = host.processEnvironment();
        environment.insert("LANYE_WORLD", world);
        environment.insert("LANYE_EVENTS", events);
        environment.insert("LANYE_STATE", statePath());
        program.setProcessEnvironment(environment);
        program.start(LYProgramPath(), {});
        // This tells that the process exists, not that it has read its files; tests wait for the
        // dump before they rely on its state.
        ASSERT_TRUE(program.waitForStarted());
    }
    // The dump has a folder apart from the world and script files, so the waits watch a folder
    // those files are not written to.
    QString statePath() const { return host.root() + "/dump/state.json"; }
    // A missing or half-written dump gives an empty object. A condition on it is then simply
    // false, and the wait goes on.
    QJsonObject state() const {
        QFile file(statePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // An unknown title gives an empty object, whose frame is undefined and equals no expected
    // frame.
    QJsonObject windowTitled(const QString &title) const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["title"] == title)
                return window.toObject();
        return QJsonObject();
    }
    // Every file of the data folder with its bytes.
    static QMap<QString, QByteArray> dataFolder() {
        QMap<QString, QByteArray> files;
        // Hidden is needed for names that begin with a dot, such as .instance.lock; without it
        // such a file could appear unnoticed.
        QDirIterator it(LYDataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, LYReadTestFile(path));
        }
        return files;
    }

    // Declared before program and so destroyed after it: the temporary home is still there while
    // the process object goes.
    HostTestEnvironment host;
    QProcess program;
};

// The two windows do not overlap: draft covers y 150 to 550 and news begins at 700. News has the
// focus at the start, so a test can see the focus move to the editor.
const QByteArray kWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1600, 1000]}],
    "applications": [
        {"bundleID": "com.example.editor", "name": "Editor", "windows": [
            {"title": "draft", "frame": [1050, 150, 500, 400]}]},
        {"bundleID": "com.example.browser", "name": "Browser", "windows": [
            {"title": "news", "frame": [1100, 700, 400, 250], "focused": true}]}
    ]
})";

// A click focuses the editor's window (away from the program's own window),
// then the quick layout's "left" key moves it to the left half of the display.
TEST_F(SimulatedDesktopProgramTest, AScriptedClickAndAQuickLayoutKeyMoveTheWindowAsTheDumpShows) {
    // Modifiers 2304 are option (2048) and command (256), the same two that the script holds down
    // with the left arrow, key code 123.
    LYWriteTestFile(LYDataFile("quick-layout.json"),
                    R"({"version": 1, "regions": [],
                        "bindings": {"left": {"keyCode": 123, "modifiers": 2304}}})");
    ASSERT_TRUE(QDir().mkpath(host.root() + "/dump"));
    // The point 1300, 300 lies inside draft, which spans x 1050 to 1550 and y 150 to 550. The wait
    // gives the click time to take effect, because the key acts on the focused window.
    start(file("world.json", kWorld), file("events.json", R"({"events": [
        {"type": "click", "at": [1300, 300]},
        {"type": "wait", "ms": 100},
        {"type": "keyDown", "key": "Left", "modifiers": ["command", "option"]},
        {"type": "keyUp", "key": "Left", "modifiers": ["command", "option"]}
    ]})"));

    const auto draft = [this] { return windowTitled("draft"); };
    // Half of the 1600 wide display is 800. The top 25 are kept free, which leaves 975 of the
    // height of 1000.
    const QJsonArray leftHalf{0, 25, 800, 975};
    ASSERT_TRUE(LYWaitForFolder(host.root() + "/dump", [&] { return draft()["frame"] == leftHalf; }))
        << QJsonDocument(state()).toJson().toStdString() << program.readAll().toStdString();
    EXPECT_EQ(draft()["focused"], true);
    EXPECT_EQ(state()["frontmost"], "com.example.editor");
    // Exactly one hot key is registered, the one bound in the file.
    EXPECT_EQ(state()["hotKeys"], QJsonArray({QJsonObject{{"keyCode", 123}, {"modifiers", 2304}}}));

    // SIGTERM asks the program to end by itself; exit code 0 shows that it did so in order.
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
}

// Missing numbers read as 0, so an absent frame becomes an empty rectangle, which no visible frame
// contains.
QRectF rectOf(const QJsonValue &frame) {
    return QRectF(frame[0].toDouble(), frame[1].toDouble(), frame[2].toDouble(), frame[3].toDouble());
}

// Unplugging a display leaves no window out of reach: its windows gather inside
// the main display's visible frame, keeping their size where it fits. Plugged
// in again under its UUID, it is the same display, so the layout saved with it
// matches again and the automatic restore puts the windows back.
TEST_F(SimulatedDesktopProgramTest, UnpluggedDisplaysWindowsGatherOnTheMainOneAndItsLayoutMatchesOnReturn) {
    const QString studio = "0A5C3E1F-0000-4000-8000-000000000001",
                  side = "7D2E9B40-0000-4000-8000-000000000002";
    // Side covers x 1280 to 3200 and y 0 to 1080. Both frames lie wholly on it: draft reaches 3100
    // and 1060, news 3200 and 1040.
    const QJsonArray draftOnSide{2300, 500, 800, 560}, newsOnSide{1300, 40, 1900, 1000};
    const auto display = [](const QString &id, double x, double width, double height) {
        return QJsonObject{{"id", id}, {"x", x}, {"y", 0}, {"width", width}, {"height", height}};
    };
    // One rule for a whole application, with an empty title pattern. The frame is in desktop
    // coordinates, the same as in the world file.
    const auto rule = [](const QString &bundleID, const QJsonArray &frame) {
        return QJsonObject{{"id", bundleID},     {"bundleID", bundleID}, {"matchScope", "application"},
                           {"x", frame[0]},      {"y", frame[1]},        {"width", frame[2]},
                           {"height", frame[3]}, {"pattern", ""},        {"exclusive", false}};
    };
    // The fingerprint has to equal the one the program forms from the world's displays,
    // identifiers and three-decimal frames included. With any difference the layout would not
    // match and no restore would come.
    const QJsonObject saved{
        {"id", "P1"},
        {"name", "2 台显示器"},
        {"fingerprint", studio + "|0.000,0.000,1280.000,800.000|0.00|0;" + side +
                            "|1280.000,0.000,1920.000,1080.000|0.00|0"},
        {"displays", QJsonArray{display(studio, 0, 1280, 800), display(side, 1280, 1920, 1080)}},
        {"windows",
         QJsonArray{rule("com.example.editor", draftOnSide), rule("com.example.browser", newsOnSide)}}};
    // With restoreOnLaunch off, the restore seen later is due to the display's return. The delay
    // is short because this program runs on the real clock.
    LYWriteTestFile(LYDataFile("layouts.json"),
                    QJsonDocument(QJsonObject{{"schemaVersion", 3},
                                              {"profiles", QJsonArray{saved}},
                                              {"settings", QJsonObject{{"restoreDelay", 0.3},
                                                                       {"restoreOnLaunch", false}}}})
                        .toJson());
    // Both windows on Side start at their saved frames, and the displays carry the identifiers
    // used in the fingerprint.
    const QByteArray world = QStringLiteral(R"({
        "displays": [{"name": "Studio", "frame": [0, 0, 1280, 800], "uuid": "%1"},
                     {"name": "Side", "frame": [1280, 0, 1920, 1080], "uuid": "%2"}],
        "applications": [
            {"bundleID": "com.example.editor", "name": "Editor", "windows": [
                {"title": "draft", "frame": [2300, 500, 800, 560]}]},
            {"bundleID": "com.example.browser", "name": "Browser", "windows": [
                {"title": "news", "frame": [1300, 40, 1900, 1000]}]},
            {"bundleID": "com.example.mail", "name": "Mail", "windows": [
                {"title": "inbox", "frame": [100, 100, 600, 400], "focused": true}]}
        ]})")
                                 .arg(studio, side)
                                 .toUtf8();
    // The Side display stays away long enough to be seen away.
    const QByteArray events = QStringLiteral(R"({"events": [
        {"type": "removeDisplay", "display": "Side"},
        {"type": "wait", "ms": 3000},
        {"type": "addDisplay", "name": "Side", "frame": [1280, 0, 1920, 1080], "uuid": "%1"}
    ]})")
                                  .arg(side)
                                  .toUtf8();
    ASSERT_TRUE(QDir().mkpath(host.root() + "/dump"));
    // Error output joins the normal output, so a failed wait prints both through readAll.
    program.setProcessChannelMode(QProcess::MergedChannels);
    start(file("world.json", world), file("events.json", events));

    const auto gathered = [this] {
        const QJsonArray displays = state()["displays"].toArray();
        // Until the dump shows a single display the unplugging has not arrived, and the frames say
        // nothing yet.
        if (displays.size() != 1)
            return false;
        const QRectF visible = rectOf(displays[0]["visibleFrame"]);
        const QRectF draft = rectOf(windowTitled("draft")["frame"]);
        const QRectF news = rectOf(windowTitled("news")["frame"]);
        // Draft, 800 by 560, fits the main display and keeps its size. News, 1900 by 1000, is
        // larger than the 1280 by 800 display, so it is cut to exactly the visible frame.
        return visible.contains(draft) && draft.size() == QSizeF(800, 560) && news == visible;
    };
    ASSERT_TRUE(LYWaitForFolder(host.root() + "/dump", gathered))
        << QJsonDocument(state()).toJson().toStdString() << program.readAll().toStdString();
    // A window that was on the main display all along is not moved.
    EXPECT_EQ(windowTitled("inbox")["frame"], QJsonArray({100, 100, 600, 400}));

    // These are also the starting frames. The condition means a restore only because the wait
    // above has already seen the windows elsewhere.
    const auto restored = [&] {
        return windowTitled("draft")["frame"] == draftOnSide && windowTitled("news")["frame"] == newsOnSide;
    };
    EXPECT_TRUE(LYWaitForFolder(host.root() + "/dump", restored))
        << QJsonDocument(state()).toJson().toStdString() << program.readAll().toStdString();
}

// The window switcher takes Command-Tab over (its hot keys registered, the
// system's off under a lease); the terminal closing (SIGHUP) or the session
// ending (SIGTERM) ends the program through its termination sequence, which
// gives back what it found: the store as the user had it, no lease left.
TEST_F(SimulatedDesktopProgramTest, EndingSignalsGiveCommandTabBackAsItWasFound) {
    QJsonObject switcher = WSDefaultSettings();
    // Switched on in the file, so the program takes the keys over during its start, without any
    // scripted event.
    switcher["enabled"] = true;
    LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(switcher).toJson());
    const QString store = QString::fromStdString(SimSymbolicHotKeys::defaultStorePath());
    // Contains false and null on purpose: a key the user had off must not come back on, and an
    // entry without a value must stay as it is.
    const QByteArray ownEntries = R"({"1": false, "2": false, "60": false, "61": null})";
    // Without a store, entries 1 and 2 come back as true; with one, the whole object has to be the
    // same as before.
    const struct {
        int signal;
        QByteArray store; // empty: none
        QJsonObject after;
    } cases[] = {
        {SIGHUP, {}, {{"1", true}, {"2", true}}},
        {SIGTERM, ownEntries, QJsonDocument::fromJson(ownEntries).object()},
    };
    ASSERT_TRUE(QDir().mkpath(host.root() + "/dump"));
    for (const auto &c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        // Each case sets its own starting state; the store left by the first would otherwise pass
        // for the user's.
        QFile::remove(store);
        // An old dump already lists the hot keys and would end the wait below before the new
        // program had taken anything over.
        QFile::remove(statePath());
        if (!c.store.isEmpty())
            LYWriteTestFile(store, c.store);
        program.setProcessChannelMode(QProcess::MergedChannels);
        start(file("world.json", kWorld), file("events.json", R"({"events": []})"));
        // Key code 48 is Tab. Once it is among the registered hot keys the takeover has happened,
        // so the signal arrives when there is something to give back.
        const auto takenOver = [this] {
            for (const QJsonValue &hotKey : state()["hotKeys"].toArray())
                if (hotKey["keyCode"] == 48)
                    return true;
            return false;
        };
        ASSERT_TRUE(LYWaitForFolder(host.root() + "/dump", takenOver)) << program.readAll().toStdString();

        ASSERT_EQ(::kill(pid_t(program.processId()), c.signal), 0);
        ASSERT_TRUE(program.waitForFinished(60'000));
        const QByteArray output = program.readAll();
        // A signal left to its default action would count as a crash exit, so a normal one shows
        // that the program handled it.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        // The farewell line appears once, so the termination sequence ran and was not repeated.
        EXPECT_EQ(output.count("岚页已退出"), 1) << output.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(store)).object(), c.after);
        // An entry with the lease prefix would mean that the system's keys are still marked as
        // taken.
        EXPECT_EQ(QDir(LYDataFolder()).entryList({WHLeasePrefix + "*"}, QDir::Files), QStringList());
    }
}

// Neither a faulty world nor a faulty script starts the program: the message
// names the place, and the data folder keeps every byte.
TEST_F(SimulatedDesktopProgramTest, AFaultyWorldOrScriptStopsTheStartAndTouchesNothing) {
    // Gives the data folder some content, so the comparison covers changed and deleted files as
    // well as new ones.
    LYWriteTestFile(LYDataFile("quick-layout.json"), R"({"version": 1, "regions": [], "bindings": {}})");
    // Taken once before the first start and compared after each case, so a change made by any of
    // them is seen.
    const QMap<QString, QByteArray> before = dataFolder();
    const QString goodWorld = file("world.json", kWorld);
    const QString goodScript = file("events.json", R"({"events": []})");
    const QString badWorld = file("bad-world.json", "{\"displays\": [\n{\"frame\": [0, 0, -5, 10]}]}");
    const QString badScript = file("bad-events.json", "{\"events\": [\n{\"type\": \"wait\"}]}");
    const QString badUUID =
        file("bad-uuid.json", "{\"events\": [{\"type\": \"addDisplay\", \"name\": \"LG\",\n"
                              "\"frame\": [1600, 0, 800, 600], \"uuid\": \"LG-1\"}]}");
    // Each case joins one faulty file to a good one, so the refusal can be traced to a single
    // cause.
    const struct {
        QString world, script, message;
    } cases[] = {
        {badWorld, goodScript, QStringLiteral("世界文件“%1”第 2 行，displays[0].frame：").arg(badWorld)},
        {goodWorld, badScript,
         QStringLiteral("事件脚本“%1”第 2 行，events[0].ms：缺少这一项").arg(badScript)},
        {goodWorld, badUUID,
         QStringLiteral("事件脚本“%1”第 2 行，events[0].uuid：应为 8-4-4-4-12 位十六进制数字组成的 UUID")
             .arg(badUUID)},
    };
    for (const auto &refused : cases) {
        // Kept apart from normal output, so the error text can be checked from its first
        // character.
        program.setProcessChannelMode(QProcess::SeparateChannels);
        start(refused.world, refused.script);
        // No signal is sent: the program has to end by itself.
        ASSERT_TRUE(program.waitForFinished(60'000));
        // A faulty world and a faulty script end with the same exit code; the message tells them
        // apart.
        EXPECT_EQ(program.exitCode(), 78);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).startsWith(refused.message))
            << refused.message.toStdString();
        EXPECT_EQ(dataFolder(), before);
        EXPECT_FALSE(QFile::exists(statePath()));
    }
}

} // namespace
