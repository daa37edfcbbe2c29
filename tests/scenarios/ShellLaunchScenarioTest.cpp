/*
 * Starts the application delegate on a simulated desktop with a temporary home and checks what a
 * launch leaves behind: calls to the window hooks, run-log lines, alerts and files in the data
 * folder. The fixture installs recording hooks before any test launches, so calls_ holds them in
 * the order they came. Tests put files on disk first, then call applicationDidFinishLaunching, and
 * applicationWillTerminate where a save or a second delegate matters. Work posted to the main loop
 * waits until a test drives the simulated dispatcher with runUntilIdle or advance.
 */
#include "app/QYAppDelegate.h"
#include "app/QYLayoutsMigration.h"
#include "appswitcher/LYAppSwitcher.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "focus/LYFocusDimmer.h"
#include "layouts/LayoutsFixtures.h"
#include "layouts/QYEngine.h"
#include "platform/host/HostPreferences.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYRawPropertyList.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace layouts_test;

// Launches the delegate on the simulated desktop with a temporary home; the
// workspace window's hooks only record what the shell asks of them.
class ShellLaunchScenarioTest : public DelegateScenarioFixture {
  protected:
    // The hooks have to be in place before a test launches, because makeUserInterface and
    // showSection are called from inside applicationDidFinishLaunching.
    ShellLaunchScenarioTest() {
        delegate_.hooks.makeUserInterface = [this] { calls_.append("makeUserInterface"); };
        delegate_.hooks.showSection = [this](int section) {
            calls_.append(QString("showSection(%1)").arg(section));
        };
        // Records the release in place of a real one, so these tests see when the lock would go
        // without holding one.
        delegate_.releaseInstanceLock = [this] { calls_.append("releaseLock"); };
    }

    // Keeps order and repeats, so comparing the result with a one-element list also proves that no
    // second alert was shown.
    QStringList alertTitles() {
        QStringList titles;
        for (const LYAlert &alert : alerts().shownAlerts())
            titles.append(alert.message);
        return titles;
    }
    // mkpath creates the missing parent folders and also succeeds when they exist, so a test can
    // call this in a fresh home.
    static void writeEarlier(const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(QYLayoutsMigration::earlierFile()).path());
        LYWriteTestFile(QYLayoutsMigration::earlierFile(), bytes);
    }

    // Declared before delegate_ and so destroyed after it: a hook called while the delegate is
    // torn down still finds a live list.
    QStringList calls_;
    QYAppDelegate delegate_;
};

TEST_F(ShellLaunchScenarioTest, FirstLaunchBuildsTheWindowThenShowsTheSwitcherPage) {
    delegate_.applicationDidFinishLaunching();

    // The whole list is compared, which fixes the order and shows that no other recorded hook ran.
    EXPECT_EQ(calls_, (QStringList{"makeUserInterface", "showSection(0)"}));
    EXPECT_EQ(logged(delegate_), QStringList{"统一工作空间已启动。应用切换与窗口布局在左侧切换。"});
    // With true as second argument the list also holds the line the features wrote about hot keys,
    // which the plain call above leaves out.
    const QStringList all = logged(delegate_, true);
    EXPECT_GT(all.size(), 1);
    EXPECT_TRUE(all.first().startsWith("快捷键：")) << "the features start before the launch line";
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());
    // With nothing to copy, the launch itself creates no layouts file; the quit test below sees it
    // written at termination.
    EXPECT_FALSE(QFileInfo::exists(LYDataFile("layouts.json")));
    EXPECT_TRUE(channel.listening);
}

TEST_F(ShellLaunchScenarioTest, EarlierProductsLayoutsAreCopiedOnceWithoutItsHotKeys) {
    QJsonObject earlier = document();
    // One setting that must be dropped stands beside one that must survive, so both halves of the
    // rule are checked below.
    earlier["settings"] = QJsonObject{
        {"hotkeys", QJsonObject{{"restoreAll", QJsonObject{{"keyCode", 15}, {"modifiers", 4352}}}}},
        {"autoRestore", true}};
    const QByteArray earlierBytes = QJsonDocument(earlier).toJson();
    writeEarlier(earlierBytes);

    delegate_.applicationDidFinishLaunching();

    const QJsonObject own = parse(LYReadTestFile(LYDataFile("layouts.json")));
    EXPECT_EQ(own.value("profiles"), earlier.value("profiles"));
    // The key stays and holds an empty object. A missing key would give an undefined value, which
    // does not equal QJsonObject().
    EXPECT_EQ(own.value("settings").toObject().value("hotkeys"), QJsonObject());
    EXPECT_EQ(own.value("settings").toObject().value("autoRestore"), true);
    // Compared byte for byte: the copy reads the earlier file and never rewrites it.
    EXPECT_EQ(LYReadTestFile(QYLayoutsMigration::earlierFile()), earlierBytes);
    // After a copy this line takes the place of the usual launch line, so its absence in the
    // second launch shows that nothing was copied again.
    EXPECT_EQ(logged(delegate_), QStringList{"已复制栖影现有布局，后续使用独立数据；原快捷键需重新设置。"});
    // Ends the first delegate before its file is read as the reference for the second launch.
    delegate_.applicationWillTerminate();

    // A later launch leaves both files alone.
    const QByteArray ownBytes = LYReadTestFile(LYDataFile("layouts.json"));
    QYAppDelegate again;
    again.applicationDidFinishLaunching();
    EXPECT_EQ(logged(again), QStringList{"统一工作空间已启动。应用切换与窗口布局在左侧切换。"});
    EXPECT_EQ(LYReadTestFile(QYLayoutsMigration::earlierFile()), earlierBytes);
    // Compared as parsed JSON, so white space and key order play no part.
    EXPECT_EQ(parse(LYReadTestFile(LYDataFile("layouts.json"))), parse(ownBytes));
}

TEST_F(ShellLaunchScenarioTest, InvalidEarlierFileIsReportedAndNothingIsWritten) {
    QJsonObject earlier = document();
    // A string in place of the list leaves the file valid JSON, so it is the check of the content
    // that refuses it, not the parser.
    earlier["profiles"] = "不是列表";
    writeEarlier(QJsonDocument(earlier).toJson());

    delegate_.applicationDidFinishLaunching();

    EXPECT_FALSE(QFileInfo::exists(LYDataFile("layouts.json")));
    ASSERT_EQ(alertTitles(), QStringList{"布局迁移提示"});
    // The start and the end of the text are fixed; the cause of the refusal stands between them.
    const QString detail = alerts().shownAlerts().first().detail;
    EXPECT_TRUE(detail.startsWith("未能复制栖影布局：")) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith("。原文件保持不变，可稍后从备份导入。"));
    // A failed copy does not hold up the launch: the usual line is still logged.
    EXPECT_EQ(logged(delegate_), QStringList{"统一工作空间已启动。应用切换与窗口布局在左侧切换。"});
}

TEST_F(ShellLaunchScenarioTest, UnreadableOwnFileBlocksMigrationAndIsReportedAtLaunch) {
    // This file is valid and could be copied. That it is not copied is due to the own file, which
    // counts as present even though it is damaged.
    writeEarlier(QJsonDocument(document()).toJson());
    QDir().mkpath(LYDataFolder());
    LYWriteTestFile(LYDataFile("layouts.json"), "{ damaged");

    delegate_.applicationDidFinishLaunching();
    // Quitting saves layouts.json in other tests, so it is run here to show that a file that could
    // not be read is not written over.
    delegate_.applicationWillTerminate();

    EXPECT_EQ(alertTitles(), QStringList{"数据读取提示"});
    EXPECT_EQ(LYReadTestFile(LYDataFile("layouts.json")), "{ damaged");
}

// A path with control and bidirectional characters shows as what it is, in
// the launch's alert as in the run log: it neither breaks the line nor
// mirrors the sentence around it.
TEST_F(ShellLaunchScenarioTest, AHostilePathIsEchoedInTheLaunchAlertAndTheRunLog) {
    // Escape, bell, next line, line separator and right-to-left override among plain characters. A
    // Unix file name may hold any byte except a slash and NUL, so a folder of this name can be
    // made.
    const QString hostile = QString::fromUtf8("\x1b[31m\a\u0085\u2028\u202Egpj.");
    // Set before LYDataFolder is asked, so the data folder and the damaged file lie below the odd
    // name.
    qputenv("XDG_DATA_HOME", (home() + "/" + hostile).toUtf8());
    QDir().mkpath(LYDataFolder());
    LYWriteTestFile(LYDataFile("layouts.json"), "{ damaged");

    delegate_.applicationDidFinishLaunching();
    delegate_.applicationWillTerminate();

    const QString shown = home() + "/\\u001B[31m\\u0007\\u0085\\u2028\\u202Egpj./岚页/layouts.json";
    ASSERT_EQ(alertTitles(), QStringList{"数据读取提示"});
    const QString detail = alerts().shownAlerts().first().detail;
    EXPECT_TRUE(detail.startsWith("无法读取布局文件 " + shown + "：")) << detail.toStdString();
    const QStringList lines = logged(delegate_);
    // filter keeps the entries that contain the text, so a size of 1 means that a single entry
    // names the file, with the escaped path whole.
    EXPECT_EQ(lines.filter("无法使用文件“" + shown + "”：").size(), 1) << lines.join('\n').toStdString();
}

// A migration whose process died after writing the converted file never
// told the user where the old file's backup is: the next start does, once.
TEST_F(ShellLaunchScenarioTest, AMigrationThatDiedBeforeItsAlertIsAnnouncedOnceAtTheNextStart) {
    QDir().mkpath(LYDataFolder());
    // document(2) is in a form the engine converts on loading. The engine in the next block writes
    // the backup and goes away without any delegate to show an alert.
    LYWriteTestFile(LYDataFile("layouts.json"), QJsonDocument(document(2)).toJson());
    { QYEngine died(LYDataFile("layouts.json")); }
    const QStringList backups = QDir(LYDataFolder()).entryList({"layouts-before-no-actions-*.json"});
    ASSERT_EQ(backups.size(), 1);

    delegate_.applicationDidFinishLaunching();
    delegate_.applicationWillTerminate();
    ASSERT_EQ(alertTitles(), QStringList{"数据读取提示"});
    // The alert has to name the very backup found on disk, so the expected text is built from the
    // folder listing.
    EXPECT_EQ(alerts().shownAlerts().first().detail,
              QString("已升级布局格式并移除旧动作数据。原文件已完整备份在 %1，窗口布局与设置保留。")
                  .arg(LYDataFile(backups.first())));

    QYAppDelegate again;
    again.applicationDidFinishLaunching();
    again.applicationWillTerminate();
    // The alert list spans both launches: one title in it means that the second launch added none.
    EXPECT_EQ(alertTitles(), QStringList{"数据读取提示"}) << "told once";
}

TEST_F(ShellLaunchScenarioTest, QuittingWhileBusyIsRefusedThenSavesAndReleasesTheLock) {
    delegate_.applicationDidFinishLaunching();
    // Set by hand to stand for a save or restore in progress, so no real work has to be queued.
    delegate_.state().busy = true;

    EXPECT_FALSE(delegate_.applicationShouldTerminate());
    ASSERT_EQ(alertTitles(), QStringList{"操作尚未完成"});
    EXPECT_EQ(alerts().shownAlerts().first().detail, "请等待本次保存或恢复结束后再退出。");

    delegate_.state().busy = false;
    // The test plays the platform's part: it asks first and calls applicationWillTerminate only
    // after a yes.
    EXPECT_TRUE(delegate_.applicationShouldTerminate());
    delegate_.applicationWillTerminate();
    EXPECT_TRUE(QFileInfo::exists(LYDataFile("layouts.json")));
    EXPECT_EQ(calls_.last(), "releaseLock");
    EXPECT_FALSE(channel.listening);
}

TEST_F(ShellLaunchScenarioTest, SecondLaunchBringsTheSwitcherPageOnTheNextTurn) {
    delegate_.applicationDidFinishLaunching();
    // Drops the entries of the launch, so what follows comes from the messages alone.
    calls_.clear();

    // post reports that the message was taken; its effect waits for the next turn of the main
    // loop.
    EXPECT_TRUE(channel.post("local.lanye.reopen"));
    EXPECT_TRUE(calls_.isEmpty());
    dispatch().runUntilIdle();
    EXPECT_EQ(calls_, QStringList{"showSection(0)"});

    EXPECT_TRUE(channel.post("lanye://show"));
    EXPECT_EQ(calls_.last(), "showSection(0)") << "handled from the main loop, not inside the read";
    dispatch().runUntilIdle();
    EXPECT_EQ(calls_.last(), "showSection(1)");
    EXPECT_FALSE(delegate_.applicationShouldHandleReopen());
    // Unlike a posted message, a reopen request shows section 0 before it returns, without a turn
    // of the loop.
    EXPECT_EQ(calls_.last(), "showSection(0)");
}

TEST_F(ShellLaunchScenarioTest, PermissionIndicatorFollowsOnlyWhileTheWindowIsVisible) {
    bool visible = false;
    QList<QYPermissionStatus> shown;
    delegate_.hooks.workspaceVisible = [&] { return visible; };
    delegate_.hooks.showPermission = [&](const QYPermissionStatus &status) { shown.append(status); };
    delegate_.applicationDidFinishLaunching();

    // This is twice the time that yields one status further down, so the silence is due to the
    // hidden window and not to a check that had no time to run.
    dispatch().advance(4);
    EXPECT_TRUE(shown.isEmpty());
    visible = true;
    // Trust is withdrawn before the next check, so the status shown has a text that can be
    // recognised.
    desktop().setAccessibilityTrusted(false);
    dispatch().advance(2);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, "需要授权窗口控制");
}

// The Dock's preferences are read from disk, as the program reads them. One
// nested 200,000 deep used to overflow the stack at every start in Dock mode;
// it is now an unreadable domain, and the app bar lists the running
// applications.
TEST_F(ShellLaunchScenarioTest, DockModeOutlivesADockFileNestedTooDeep) {
    HostPreferences preferences;
    // The services are copied and one is replaced: preferences now come from disk while the rest
    // of the desktop stays simulated. This has to be installed before the launch reads them.
    LYPlatformServices services = LYPlatform().services;
    services.preferences = &preferences;
    LYInstallPlatform(services);
    LYWriteTestFile(LYPreferencesFolder() + "/com.apple.dock.plist", LYNestedXmlArrays(200'000));
    // Starting from the defaults keeps the file complete and valid; only the mode differs.
    QJsonObject settings = LYDefaultSwitcherSettings();
    settings["mode"] = LYModeDock;
    LYWriteTestFile(LYDataFile("switcher.json"), LYPrettyJson(settings));
    desktop().launchApplication(SimApplicationSpec{"com.apple.mail", "Mail"});

    delegate_.applicationDidFinishLaunching();
    // The app bar's candidates are rebuilt on the fifth health tick.
    for (int second = 0; second < 6; ++second) {
        // Each simulated second is followed by a run to idle, so work posted by one tick is done
        // before the next. Six rounds leave one to spare after the fifth tick.
        dispatch().advance(1.0);
        dispatch().runUntilIdle();
    }
    const QJsonArray candidates = delegate_.switcher()->cachedCandidates();
    // The one entry is the running application; the unreadable Dock file adds nothing.
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0]["bundleID"], "com.apple.mail");
    delegate_.applicationWillTerminate();
}

// The interface keeps its own texts for a file it cannot use; the run log
// says once per refusal which file it was and why.
TEST_F(ShellLaunchScenarioTest, EachRefusedFileIsNamedInTheRunLogWithItsCause) {
    HostPreferences preferences;
    LYPlatformServices services = LYPlatform().services;
    services.preferences = &preferences;
    LYInstallPlatform(services);
    ASSERT_TRUE(QDir().mkpath(LYDataFolder()));
    // A plain open of a FIFO for reading waits for a writer, and there is none. The launch
    // nevertheless returns, and the log names the kind of file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(LYDataFile("switcher.json")).constData(), 0600), 0);
    // mkpath on the file's own name puts a folder where the settings file belongs.
    ASSERT_TRUE(QDir().mkpath(LYDataFile("window-switcher.json")));
    LYWriteTestFile(LYDataFile("quick-layout.json"), "{\"version\": 1,");
    // The first start takes HazeOver's appearance over, from a file it cannot read.
    const QString hazeOver = LYPreferencesFolder() + "/com.pointum.hazeover.plist";
    ASSERT_TRUE(QDir().mkpath(hazeOver));

    delegate_.applicationDidFinishLaunching();

    // This ending is expected for the two switcher files. The other causes are checked by their
    // beginning, as with the JSON error, whose details follow the opening bracket.
    const QString kept = QStringLiteral("；原文件已保留，本次运行不会写入它");
    const struct {
        QString file;
        QString cause;
    } refused[] = {
        {LYDataFile("switcher.json"), "是命名管道（FIFO），不是普通文件" + kept},
        {LYDataFile("quick-layout.json"), "不是有效的 JSON（"},
        {hazeOver, "是文件夹，不是普通文件"},
        {LYDataFile("window-switcher.json"), "是文件夹，不是普通文件" + kept},
    };
    const QStringList lines = logged(delegate_);
    for (const auto &r : refused) {
        const QString start = QStringLiteral("无法使用文件“%1”：").arg(r.file);
        const QStringList named = lines.filter(start);
        // One entry per file: a second would mean that the same refusal was told twice.
        ASSERT_EQ(named.size(), 1) << r.file.toStdString() << "\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(named[0].startsWith(start + r.cause)) << named[0].toStdString();
    }
    // The features' own refusals keep their texts (an import says why it found
    // nothing), and a file refused again for the same cause is not told again.
    EXPECT_FALSE(delegate_.windowSwitcher()->store().save(WSDefaultSettings()));
    EXPECT_EQ(alerts().shownAlerts().last().detail, "设置格式无效，未更改原文件。");
    LYError error;
    // Importing by hand meets the same folder again. The caller gets the reason in error, and the
    // log stays at one entry for that path.
    EXPECT_FALSE(delegate_.focusDimmer()->store().importHazeOver(&error));
    EXPECT_EQ(
        error.description,
        QStringLiteral("无法读取文件“%1”：是文件夹，不是普通文件。未导入 HazeOver 外观设置。").arg(hazeOver));
    EXPECT_EQ(logged(delegate_).filter(hazeOver).size(), 1);
    delegate_.applicationWillTerminate();
}

} // namespace
