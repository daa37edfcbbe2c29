/*
 * Checks how the delegate reacts to display changes, waking, links from a second launch and newly
 * started applications, using a fake engine that records each restore it is asked for. The
 * constructor launches with two displays while the saved layout is for one, so tests unplug the
 * external display to make a restore possible. advance moves the simulated clock to the moment a
 * restore is due, and runWork carries it out; between the two the delegate is busy.
 */
#include "app/FakeRestoreEngine.h"
#include "app/QYAppDelegate.h"
#include "app/QYRestoreOrchestrator.h"
#include "base/LYPaths.h"
#include "platform/Displays.h"
#include "platform/host/LYAcquireInstance.h"
#include "scenarios/DelegateScenarioFixture.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The delegate on a desktop with two displays; the engine's restore is a
// script whose fingerprint is the number of connected displays, and a layout
// is saved for one display.
class ShellRestoreScenarioTest : public DelegateScenarioFixture {
  protected:
    ShellRestoreScenarioTest() {
        builtIn_ = desktop().addDisplay({QRectF(0, 0, 1512, 982)});
        external_ = desktop().addDisplay({QRectF(1512, 0, 2560, 1440)});
        // Lets the display events pass before the launch, so the delegate starts with two displays
        // as its settled state.
        dispatch().runUntilIdle();
        delegate_.applicationDidFinishLaunching();
    }

    // The delegate receives ownership of the engine. engine_ is a borrowed pointer for reading
    // restores, valid as long as the delegate keeps the engine.
    std::unique_ptr<QYRestoreEngine> makeEngine() {
        auto engine = std::make_unique<FakeRestoreEngine>();
        engine->savedFingerprints = {"1"};
        // The count of displays is the whole fingerprint: "2" at the start matches no saved
        // layout, and "1" after unplugging matches the saved one.
        engine->readFingerprint = [] {
            QList<quint32> displays;
            LYPlatform().displays().activeDisplayList(&displays);
            return QString::number(displays.size());
        };
        engine_ = engine.get();
        return engine;
    }

    // Whether another process could take ".instance.lock" now: a lock on a
    // second open of the file conflicts with the delegate's as another
    // process's would.
    static bool lockIsFree() {
        const int fd =
            ::open(QFile::encodeName(LYDataFile(".instance.lock")).constData(), O_RDWR | O_CLOEXEC);
        // open does not create the file, so a missing lock file gives false. A true answer
        // therefore also proves that the file exists.
        if (fd < 0)
            return false;
        // LOCK_NB makes a held lock fail at once instead of waiting. A lock gained here goes again
        // when fd is closed.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    FakeRestoreEngine *engine_ = nullptr;
    quint32 builtIn_ = 0;
    quint32 external_ = 0;
    // Declared last: the factory sets engine_, and if it ran before that member was initialised,
    // the nullptr initialiser would wipe the pointer.
    QYAppDelegate delegate_{[this](QYEngine &) { return makeEngine(); }};
};

TEST_F(ShellRestoreScenarioTest, UnplugRestoresTwiceAndQuitWaitsForTheRestore) {
    EXPECT_EQ(delegate_.restore()->lastFingerprint(), "2");
    desktop().removeDisplay(external_);
    dispatch().runUntilIdle();

    // One second after the change the restore is queued but not run, so busy holds until runWork.
    dispatch().advance(1);
    EXPECT_TRUE(delegate_.state().busy);
    EXPECT_FALSE(delegate_.applicationShouldTerminate());
    EXPECT_EQ(alerts().shownAlerts().last().message, "操作尚未完成");
    runWork();
    EXPECT_TRUE(delegate_.applicationShouldTerminate());

    dispatch().advance(6);
    runWork();
    // An entry reads fingerprint, process ID and trigger. The 0 stands where a launched
    // application's process ID would be. The second entry is the automatic repeat.
    EXPECT_EQ(engine_->restores, (QStringList{"1/0/display", "1/0/display"}));
    // mid(1) leaves out the launch line.
    EXPECT_EQ(logged(delegate_).mid(1),
              (QStringList{"显示器配置变化，核对窗口布局。", "正在恢复窗口…",
                           "恢复：成功 1，失败 0，未匹配 0，跳过 0。", "自动重新核对窗口布局。",
                           "正在恢复窗口…", "恢复：成功 1，失败 0，未匹配 0，跳过 0。"}));
}

TEST_F(ShellRestoreScenarioTest, QuitDuringARestoreKeepsRunningThenSavesAndReleasesTheLockForARelaunch) {
    ASSERT_EQ(LYTakeInstanceLock(), LYInstanceLock::Held);
    // A failed ASSERT returns from the test early; the destructor still gives the process-wide
    // lock back, so later tests can take it.
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { LYReleaseInstance(); }
    } releaseAtEnd;
    delegate_.releaseInstanceLock = LYReleaseInstance;
    desktop().removeDisplay(external_);
    dispatch().advance(1);
    ASSERT_TRUE(delegate_.state().busy);

    EXPECT_FALSE(delegate_.applicationShouldTerminate());
    EXPECT_EQ(alerts().shownAlerts().last().message, "操作尚未完成");
    EXPECT_EQ(alerts().shownAlerts().last().detail, "请等待本次保存或恢复结束后再退出。");
    EXPECT_FALSE(lockIsFree());
    // A refused quit saves nothing: the layouts file appears only after the accepted one.
    EXPECT_FALSE(QFileInfo::exists(LYDataFile("layouts.json")));

    runWork();
    ASSERT_TRUE(delegate_.applicationShouldTerminate());
    delegate_.applicationWillTerminate();
    EXPECT_TRUE(QFileInfo::exists(LYDataFile("layouts.json")));
    EXPECT_EQ(LYInstanceFD, -1);
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(LYTakeInstanceLock(), LYInstanceLock::Held) << "an immediate relaunch starts";
}

TEST_F(ShellRestoreScenarioTest, WakeRestoresAgainAfterTheSettlingTime) {
    desktop().removeDisplay(external_);
    // Two rounds of seven seconds run off the restore for the unplugging and its repeat, so after
    // clear() the list holds just what waking adds.
    dispatch().advance(7);
    runWork();
    dispatch().advance(7);
    runWork();
    engine_->restores.clear();

    desktop().sleep();
    desktop().wake();
    dispatch().runUntilIdle();
    // 2.4 seconds are not enough and the next 0.1 completes the 2.5 seconds of settling, which
    // pins the delay from both sides.
    dispatch().advance(2.4);
    EXPECT_TRUE(engine_->restores.isEmpty());
    dispatch().advance(0.1);
    runWork();
    EXPECT_EQ(engine_->restores, QStringList{"1/0/display"});
}

TEST_F(ShellRestoreScenarioTest, UrlFromASecondLaunchIsConfirmedThenRestores) {
    desktop().removeDisplay(external_);
    dispatch().advance(20);
    runWork();
    engine_->restores.clear();

    // Answer 1 declines the question and answer 0, given further down, confirms it; only the
    // confirmed link reaches the engine.
    alerts().answerNextAlert(1);
    EXPECT_TRUE(channel.post("lanye://restoreall"));
    dispatch().runUntilIdle();
    runWork();
    EXPECT_TRUE(engine_->restores.isEmpty());
    alerts().answerNextAlert(0);
    channel.post("lanye://restoreall");
    dispatch().runUntilIdle();
    runWork();
    EXPECT_EQ(engine_->restores, QStringList{"1/0/manual"});
    EXPECT_EQ(alerts().shownAlerts().last().detail,
              "请求操作：恢复全部窗口。确认后仍会检查系统权限；结果请查看运行记录。");
}

TEST_F(ShellRestoreScenarioTest, LaunchedApplicationIsRestoredAfterTwoSeconds) {
    desktop().removeDisplay(external_);
    dispatch().advance(20);
    runWork();
    engine_->restores.clear();

    SimApplication &app = desktop().launchApplication({"com.example.notes", "Notes"});
    // The launch event is delivered before the clock moves, so the two seconds count from it.
    dispatch().runUntilIdle();
    dispatch().advance(2);
    runWork();
    EXPECT_EQ(engine_->restores, QStringList{QString("1/%1/app").arg(app.pid())});
}

} // namespace
