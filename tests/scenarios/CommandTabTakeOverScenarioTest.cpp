#include "app/QYAppDelegate.h"
#include "base/LYPaths.h"
#include "platform/host/LYHostProcesses.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSymbolicHotKeysFaults.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYModeBitsHold.h"
#include "support/LYProcessWait.h"
#include "support/LYRecentWindows.h"
#include "support/LYTestFiles.h"
#include "support/LYTestHelper.h"
#include "windowswitcher/HotkeyLease.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QJsonDocument>

namespace {

constexpr quint16 Tab = 48;
constexpr quint64 Command = LYEventFlagCommand;

// The running program takes Command-Tab over from the system: the window
// switcher, enabled with its default triggers, arms a lease under a real
// guardian process (this build's program), switches the system's Command-Tab
// off and registers its triggers as hot keys. The user's Command-Tab then goes
// through the simulated world's hot keys to the switcher, not to the system's
// switcher; disabling the switcher gives the system its Command-Tab back.
class CommandTabTakeOverScenarioTest : public DelegateScenarioFixture {
  protected:
    CommandTabTakeOverScenarioTest() {
        LYPlatformServices services = LYPlatform().services;
        services.processes = &processes;
        LYInstallPlatform(services);
        symbolicHotKeys.setAvailable(true);

        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(settings).toJson());
        delegate.applicationDidFinishLaunching();
        settle();
        world.use([this] { settle(); });
    }

    void settle() {
        while (dispatch().drain("local.lanye.window-catalog.ax") +
               dispatch().drain("local.lanye.window-focus-history") + dispatch().runUntilIdle())
            ;
    }
    // The guardian confirms itself in real time; the owner checks every 50 ms of virtual time.
    QString armedLease() {
        const QStringList leases = QDir(LYDataFolder()).entryList({WHLeasePrefix + "*.plist"}, QDir::Files);
        if (leases.size() != 1)
            return {};
        const QString lease = LYDataFile(leases[0]);
        EXPECT_TRUE(LYWaitForFolder(LYDataFolder(), [&] { return QFileInfo::exists(WHReadyPath(lease)); }));
        dispatch().advance(0.05);
        settle();
        return lease;
    }
    // With the store's faults told to the run log, Command-Tab taken over
    // once and given back, its guardian ended: the next arming waits for it.
    void takenOverAndGivenBack() {
        SimReportSymbolicHotKeysFaults(symbolicHotKeys);
        const QString first = armedLease();
        const qint32 guardian =
            qint32(WHRead(WHReadyPath(first)).value_or(QVariantMap()).value("guardian").toInt());
        ASSERT_GT(guardian, 0);
        delegate.features().windowSwitcher->toggleEnabled();
        settle();
        ASSERT_EQ(LYWaitForExit(guardian), 0);
    }
    void commandTab() {
        events.inject(SimFlagsChanged(Command));
        events.inject(SimKeyDown(Tab, Command));
        events.inject(SimKeyUp(Tab, Command));
        events.inject(SimFlagsChanged(0));
        settle();
    }
    bool systemCommandTabOn() { return symbolicHotKeys.isEnabled(LYSymbolicHotKeyCommandTab); }

    LYHostProcesses processes{LYProgramPath().toStdString()};
    LYRecentWindows world{desktop()};
    QYAppDelegate delegate;
};

TEST_F(CommandTabTakeOverScenarioTest, CommandTabReachesTheSwitcherWhileTakenOverAndTheSystemAfterDisabling) {
    const QString lease = armedLease();
    ASSERT_FALSE(lease.isEmpty());
    const qint32 guardian =
        qint32(WHRead(WHReadyPath(lease)).value_or(QVariantMap()).value("guardian").toInt());
    ASSERT_GT(guardian, 0);
    EXPECT_FALSE(systemCommandTabOn());
    EXPECT_FALSE(symbolicHotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab));
    EXPECT_EQ(logged(delegate).filter("窗口切换：系统热键注册完成：4组").size(), 1);

    ASSERT_EQ(world.front(), "Album");
    commandTab();
    EXPECT_EQ(world.front(), "Inbox");
    EXPECT_TRUE(desktop().systemSwitcher().presses().isEmpty());
    EXPECT_EQ(logged(delegate).filter("窗口切换：系统热键接管：all，正向，松键等待").size(), 1)
        << "the registered hot key, not the tap, took the press";

    // A press handled once Command is already up switches at once, without a panel.
    const qsizetype quick = logged(delegate).filter("窗口切换：快速切换：浮层未显示").size();
    ASSERT_EQ(hotKeys.press(Tab, LYCarbonCommandKey), LYNoErr);
    hotKeys.release(Tab, LYCarbonCommandKey);
    settle();
    EXPECT_EQ(world.front(), "Album");
    EXPECT_EQ(logged(delegate).filter("窗口切换：系统热键接管：all，正向，松键已确认").size(), 1);
    EXPECT_EQ(logged(delegate).filter("窗口切换：快速切换：浮层未显示").size(), quick + 1);

    delegate.features().windowSwitcher->toggleEnabled();
    settle();
    EXPECT_TRUE(systemCommandTabOn());
    EXPECT_TRUE(symbolicHotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab));
    EXPECT_FALSE(QFileInfo::exists(lease));
    EXPECT_EQ(LYWaitForExit(guardian), 0) << "the guardian ends once its lease is gone";

    commandTab();
    EXPECT_EQ(desktop().systemSwitcher().presses().size(), 1);
    EXPECT_EQ(world.front(), "Album") << "our switcher stayed out";
}

// A store file it cannot read as a JSON object is the user's and stays as it
// is: the take-over finds Command-Tab still on, gives its lease back and
// keeps the tap, and the run log names the file and the fault.
TEST_F(CommandTabTakeOverScenarioTest, AnUnreadableStoreIsLeftAsItIsAndTheTakeOverGivesUp) {
    ASSERT_NO_FATAL_FAILURE(takenOverAndGivenBack());
    const QString store = QString::fromStdString(SimSymbolicHotKeys::defaultStorePath());
    const QByteArray damaged = "{\"1\": false, \"2\": false, \"60\": false,}";
    LYWriteTestFile(store, damaged);

    delegate.features().windowSwitcher->toggleEnabled();
    settle();
    const QString lease = armedLease();
    ASSERT_FALSE(lease.isEmpty()) << logged(delegate).join('\n').toStdString();
    EXPECT_EQ(LYReadTestFile(store), damaged);
    EXPECT_FALSE(QFileInfo::exists(lease));
    EXPECT_EQ(logged(delegate).filter("系统快捷键未能关闭，已恢复原生快捷键，保留监听作为备用").size(), 1);
    const QStringList refused = logged(delegate).filter(QStringLiteral("无法使用文件“%1”：").arg(store));
    ASSERT_EQ(refused.size(), 1) << logged(delegate).join('\n').toStdString();
    EXPECT_TRUE(
        refused[0].contains("不是有效的 JSON 对象（第 1 行第 38 列：逗号之后应为键名，不能直接结束对象）"))
        << refused[0].toStdString();
}

// A store the program may not write (its folder made read-only) leaves
// Command-Tab with the system, and the run log says which file and why, not
// only that the system's shortcuts stayed on.
TEST_F(CommandTabTakeOverScenarioTest, AStoreItCannotWriteIsNamedWithTheCause) {
    ASSERT_NO_FATAL_FAILURE(takenOverAndGivenBack());
    const QString store = QString::fromStdString(SimSymbolicHotKeys::defaultStorePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(store).path());
    const QByteArray given = LYReadTestFile(store);
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    {
        const LYModeBitsHold modeBits;
        delegate.features().windowSwitcher->toggleEnabled();
        settle();
        EXPECT_FALSE(armedLease().isEmpty()) << logged(delegate).join('\n').toStdString();
    }
    ::chmod(folder.constData(), 0700);

    EXPECT_TRUE(systemCommandTabOn());
    EXPECT_EQ(LYReadTestFile(store), given);
    EXPECT_EQ(logged(delegate).filter("系统快捷键未能关闭，已恢复原生快捷键，保留监听作为备用").size(), 1);
    EXPECT_EQ(
        logged(delegate).filter(QStringLiteral("无法使用文件“%1”：无法写入（权限不足）").arg(store)).size(),
        1)
        << logged(delegate).join('\n').toStdString();
}

} // namespace
