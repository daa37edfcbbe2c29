/*
 * Runs a whole LYAppSwitcher against a simulated desktop, from its settings file to the hot keys
 * it registers and the applications it shows or hides. Tests that need a settings file store it
 * before start(), which creates the switcher, starts its hub and lets the queued work finish. They
 * then commit settings or inject keys, and read the outcome from the desktop, the registrations,
 * the alerts and the file. Activation is deferred, so the queues have to run before a result can
 * be checked.
 */
#include "AppSwitcherFixture.h"
#include "support/LYTestFiles.h"

#include "appswitcher/LYAppSwitcher.h"
#include "appswitcher/LYDirectShortcuts.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYJsonFile.h"
#include "base/QYIsolatedName.h"
#include "input/LYEventHub.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"

#include <QDir>

namespace {

constexpr quint64 ControlOption = LYEventFlagControl | LYEventFlagOption;
constexpr quint32 KeyOne = 18;
// Hot key registrations carry Command as 256, while a stored entry carries it as 0x100000. An
// entry with key "1" and 0x100000 is therefore looked up as (18, 256).
constexpr quint32 CarbonCommand = 256;

} // namespace

class AppSwitcherTest : public AppSwitcherFixture {
  protected:
    AppSwitcherTest() { desktop().addDisplay({QRectF(0, 0, 1440, 900)}); }
    // The switcher goes first, while the simulated desktop and services of the base fixture still
    // exist.
    ~AppSwitcherTest() override { switcher.reset(); }

    QString path() const { return LYDataFile("switcher.json"); }
    void store(const QByteArray &bytes) {
        // A failed ASSERT leaves store() but not the test that called it.
        ASSERT_TRUE(QDir().mkpath(LYDataFolder()));
        LYWriteTestFile(path(), bytes);
    }
    void store(const QJsonObject &settings) { store(LYPrettyJson(settings)); }
    void start() {
        switcher = std::make_unique<LYAppSwitcher>(path(), LYDataFile("shortcut-health.log"));
        switcher->hub().start();
        dispatch().runUntilIdle();
    }
    // Settings of the custom list with Target on ⌘1 as a direct shortcut.
    static QJsonObject customWithTarget() {
        QJsonObject settings = LYDefaultSwitcherSettings();
        QJsonObject target = entryFor("test.target", "Target");
        target["key"] = "1";
        target["shortcutModifiers"] = 0x100000;
        settings["mode"] = LYModeCustom;
        // Direct shortcuts need this switch and the custom mode together: with the switch still
        // on, changing to the running mode drops the registration.
        settings["directShortcutsEnabled"] = 1;
        settings["applications"] = QJsonArray{target};
        return settings;
    }
    QStringList alertTexts() {
        // Title and button are checked for each alert on the way, so callers compare just the
        // detail texts, in the order shown.
        QStringList texts;
        for (const LYAlert &alert : desktop().alerts().shownAlerts()) {
            EXPECT_EQ(alert.message, "应用切换设置");
            EXPECT_EQ(alert.buttons, QStringList{"知道了"});
            texts << alert.detail;
        }
        return texts;
    }

    std::unique_ptr<LYAppSwitcher> switcher;
};

TEST_F(AppSwitcherTest, DamagedFileBlocksTheAppBarAndEverySave) {
    store(QByteArray("{ broken settings"));
    start();
    EXPECT_FALSE(switcher->isEnabled());
    EXPECT_FALSE(switcher->hub().eventTapExists()) << "nothing listens for the app bar";
    EXPECT_EQ(switcher->hub().statusSummary(), "设置损坏，已停止监听并保护原文件");

    // Toggling would have to save the new state, so it is refused with an alert, and both the file
    // and the disabled state stay as they were.
    switcher->toggleEnabled();
    EXPECT_EQ(alertTexts(),
              QStringList{"原设置文件无法读取，已停止保存以保护原文件。请先备份并修复该文件。"});
    EXPECT_EQ(LYReadTestFile(path()), "{ broken settings");
    EXPECT_FALSE(switcher->isEnabled());
}

TEST_F(AppSwitcherTest, CommitRefusesConflictsAndInvalidDocumentsWithoutWriting) {
    start();
    QJsonObject reserved = customWithTarget();
    QJsonObject entry = reserved["applications"].toArray()[0].toObject();
    // The entry keeps its Command modifier, so the new key makes it ⌘W, which is reserved.
    entry["key"] = "W";
    reserved["applications"] = QJsonArray{entry};
    EXPECT_FALSE(switcher->commit(reserved));

    // Set after the first commit, so that refusal comes from the reserved keys alone. The text
    // returned here ends up in the alert behind the application's name; nullopt means the
    // combination is free.
    switcher->shortcutConflict = [](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
        if (keyCode == KeyOne && modifiers == CarbonCommand)
            return QString("“恢复全部”快捷键");
        return std::nullopt;
    };
    EXPECT_FALSE(switcher->commit(customWithTarget()));
    QJsonObject invalid = LYDefaultSwitcherSettings();
    invalid["delay"] = -1;
    EXPECT_FALSE(switcher->commit(invalid));
    EXPECT_EQ(
        alertTexts(),
        QStringList(
            {QString("“%1”的快捷键未修改：⌘W（Ctrl+W）关闭窗口 是保留操作。请选择其他按键或增加修饰键。")
                 .arg(QYIsolatedName("Target")),
             QString("“%1”的快捷键未修改：“恢复全部”快捷键").arg(QYIsolatedName("Target")),
             "设置格式无效，未保存。"}));
    // No file was stored before start(), so one existing now could only come from a refused
    // commit.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(switcher->settings(), LYDefaultSwitcherSettings());
}

TEST_F(AppSwitcherTest, DirectShortcutActivatesAlsoUnderSecureInput) {
    store(customWithTarget());
    SimApplication &target = launch("test.target", "Target");
    SimWindow &window = target.addWindow({"文稿", {10, 20, 800, 600}});
    launch("test.other", "Other").activate();
    start();
    ASSERT_TRUE(hotKeys.registrationFor(KeyOne, CarbonCommand));
    EXPECT_EQ(switcher->cachedCandidates(), customWithTarget()["applications"].toArray());

    session.setSecureInput(true);
    // Secure input stays on for a whole health interval before the press, so the registration must
    // outlast the hub's periodic work.
    dispatch().advance(LYEventHub::HealthInterval);
    EXPECT_EQ(hotKeys.press(KeyOne, CarbonCommand), LYNoErr);
    dispatch().runUntilIdle();
    EXPECT_EQ(desktop().frontmostPID(), target.pid());

    // In front with its window: the same shortcut hides it, secure input or not.
    hotKeys.release(KeyOne, CarbonCommand);
    hotKeys.press(KeyOne, CarbonCommand);
    // The second press finds the target in front and has its windows checked on this queue. The
    // hiding follows on the main queue, so both have to run, in this order.
    dispatch().drain("local.lanye.activation-window");
    dispatch().runUntilIdle();
    EXPECT_TRUE(target.isHidden());
    EXPECT_FALSE(window.isClosed());
}

TEST_F(AppSwitcherTest, DirectShortcutsFollowTheModeWhileTheirKeysStay) {
    store(customWithTarget());
    launch("test.target", "Target");
    start();
    ASSERT_TRUE(hotKeys.registrationFor(KeyOne, CarbonCommand));

    QJsonObject automatic = switcher->settings();
    automatic["mode"] = LYModeRunning;
    ASSERT_TRUE(switcher->commit(automatic));
    EXPECT_TRUE(hotKeys.registrations().empty());
    // A second store reads the path afresh, which shows that the commit reached the disk and not
    // just the switcher's memory.
    EXPECT_EQ(LYSwitcherStore(path()).settings(), automatic);
    // No hot key is registered any more, but the combination still belongs to the entry and must
    // be reported as taken, or it would clash once the custom mode returns.
    EXPECT_EQ(switcher->conflictForKeyCode(KeyOne, CarbonCommand),
              QString("已分配给应用“%1”的直达快捷键。请先在“应用切换”中修改该组合，或将它改为“仅应用条”。")
                  .arg(QYIsolatedName("Target")));

    QJsonObject custom = switcher->settings();
    custom["mode"] = LYModeCustom;
    ASSERT_TRUE(switcher->commit(custom));
    EXPECT_TRUE(hotKeys.registrationFor(KeyOne, CarbonCommand));
}

TEST_F(AppSwitcherTest, AppBarKeyHidesTheFrontmostApplicationWithAWindow) {
    launch("test.other", "Other");
    SimApplication &target = launch("test.target", "Target");
    target.addWindow({"文稿", {10, 20, 800, 600}});
    target.activate();
    start();
    ASSERT_EQ(switcher->cachedCandidates()[0].toObject().value("assignedKey"), "1");

    events.inject(SimFlagsChanged(ControlOption));
    dispatch().advance(0.2);
    // Control and Option went down first and are still held. No event comes back for the digit, so
    // the application in front does not receive it.
    EXPECT_FALSE(events.inject(SimKeyDown(KeyOne, ControlOption)).has_value());
    dispatch().runUntilIdle();
    dispatch().drain("local.lanye.activation-window");
    dispatch().runUntilIdle();
    EXPECT_TRUE(target.isHidden());
    // Hiding replaces opening: a request that hides must not open the application as well.
    EXPECT_TRUE(desktop().workspace().openedPaths().isEmpty());
}
