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
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The real program on the offscreen platform with a world file, an event
// script and a state dump, as a check from outside would run it.
class SimulatedDesktopProgramTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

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
        ASSERT_TRUE(program.waitForStarted());
    }
    QString statePath() const { return host.root() + "/dump/state.json"; }
    QJsonObject state() const {
        QFile file(statePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // Every file of the data folder with its bytes.
    static QMap<QString, QByteArray> dataFolder() {
        QMap<QString, QByteArray> files;
        QDirIterator it(LYDataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, LYReadTestFile(path));
        }
        return files;
    }

    HostTestEnvironment host;
    QProcess program;
};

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
    LYWriteTestFile(LYDataFile("quick-layout.json"),
                    R"({"version": 1, "regions": [],
                        "bindings": {"left": {"keyCode": 123, "modifiers": 2304}}})");
    ASSERT_TRUE(QDir().mkpath(host.root() + "/dump"));
    start(file("world.json", kWorld), file("events.json", R"({"events": [
        {"type": "click", "at": [1300, 300]},
        {"type": "wait", "ms": 100},
        {"type": "keyDown", "key": "Left", "modifiers": ["command", "option"]},
        {"type": "keyUp", "key": "Left", "modifiers": ["command", "option"]}
    ]})"));

    const auto draft = [this] {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["title"] == "draft")
                return window.toObject();
        return QJsonObject();
    };
    const QJsonArray leftHalf{0, 25, 800, 975};
    ASSERT_TRUE(LYWaitForFolder(host.root() + "/dump", [&] { return draft()["frame"] == leftHalf; }))
        << QJsonDocument(state()).toJson().toStdString() << program.readAll().toStdString();
    EXPECT_EQ(draft()["focused"], true);
    EXPECT_EQ(state()["frontmost"], "com.example.editor");
    EXPECT_EQ(state()["hotKeys"], QJsonArray({QJsonObject{{"keyCode", 123}, {"modifiers", 2304}}}));

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
}

// The window switcher takes Command-Tab over (its hot keys registered, the
// system's off under a lease); the terminal closing (SIGHUP) or the session
// ending (SIGTERM) ends the program through its termination sequence, which
// gives back what it found: the store as the user had it, no lease left.
TEST_F(SimulatedDesktopProgramTest, EndingSignalsGiveCommandTabBackAsItWasFound) {
    QJsonObject switcher = WSDefaultSettings();
    switcher["enabled"] = true;
    LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(switcher).toJson());
    const QString store = QString::fromStdString(SimSymbolicHotKeys::defaultStorePath());
    const QByteArray ownEntries = R"({"1": false, "2": false, "60": false, "61": null})";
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
        QFile::remove(store);
        QFile::remove(statePath());
        if (!c.store.isEmpty())
            LYWriteTestFile(store, c.store);
        program.setProcessChannelMode(QProcess::MergedChannels);
        start(file("world.json", kWorld), file("events.json", R"({"events": []})"));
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
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(output.count("岚页已退出"), 1) << output.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(store)).object(), c.after);
        EXPECT_EQ(QDir(LYDataFolder()).entryList({WHLeasePrefix + "*"}, QDir::Files), QStringList());
    }
}

// Neither a faulty world nor a faulty script starts the program: the message
// names the place, and the data folder keeps every byte.
TEST_F(SimulatedDesktopProgramTest, AFaultyWorldOrScriptStopsTheStartAndTouchesNothing) {
    LYWriteTestFile(LYDataFile("quick-layout.json"), R"({"version": 1, "regions": [], "bindings": {}})");
    const QMap<QString, QByteArray> before = dataFolder();
    const QString goodWorld = file("world.json", kWorld);
    const QString goodScript = file("events.json", R"({"events": []})");
    const QString badWorld = file("bad-world.json", "{\"displays\": [\n{\"frame\": [0, 0, -5, 10]}]}");
    const QString badScript = file("bad-events.json", "{\"events\": [\n{\"type\": \"wait\"}]}");
    const struct {
        QString world, script, message;
    } cases[] = {
        {badWorld, goodScript, QStringLiteral("世界文件“%1”第 2 行，displays[0].frame：").arg(badWorld)},
        {goodWorld, badScript,
         QStringLiteral("事件脚本“%1”第 2 行，events[0].ms：缺少这一项").arg(badScript)},
    };
    for (const auto &refused : cases) {
        program.setProcessChannelMode(QProcess::SeparateChannels);
        start(refused.world, refused.script);
        ASSERT_TRUE(program.waitForFinished(60'000));
        EXPECT_EQ(program.exitCode(), 78);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).startsWith(refused.message))
            << refused.message.toStdString();
        EXPECT_EQ(dataFolder(), before);
        EXPECT_FALSE(QFile::exists(statePath()));
    }
}

} // namespace
