#include "SimDesktopTest.h"

#include "base/LYNotificationCenter.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimSession.h"

namespace {

class SimWorkspaceTest : public SimDesktopTest {
  protected:
    SimWorkspaceTest() {
        for (const QString &name : {LYWorkspaceDidLaunchApplication, LYWorkspaceDidActivateApplication,
                                    LYWorkspaceDidHideApplication, LYWorkspaceDidTerminateApplication})
            workspace().notificationCenter().addObserver(name, nullptr, [this](const LYNotification &n) {
                notices.push_back(n.name + " " + n.userInfo.value(LYWorkspaceApplicationPIDKey).toString());
            });
    }

    std::vector<QString> notices;
};

TEST_F(SimWorkspaceTest, ThisProgramRunsAsAnAccessoryApplication) {
    const auto own = workspace().runningApplication(workspace().processIdentifier());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->bundleIdentifier, "local.lanye.mac");
    EXPECT_EQ(own->activationPolicy, LYActivationPolicy::Accessory);
    EXPECT_FALSE(workspace().frontmostApplication());
}

TEST_F(SimWorkspaceTest, ApplicationLifeReachesNoticesOnMainAndTheWindowList) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    app.addWindow({.title = "Inbox"});
    const QString pid = QString::number(app.pid());
    EXPECT_TRUE(workspace().activate(app.pid(), 0));
    EXPECT_EQ(workspace().frontmostApplication()->pid, app.pid());

    // Hidden windows stay in the full list but leave the on-screen one.
    EXPECT_TRUE(workspace().hide(app.pid()));
    EXPECT_TRUE(windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true).isEmpty());
    const QVariantList all = windowServer().copyWindowList(LYWindowListScope::All, true);
    ASSERT_EQ(all.size(), 1);
    EXPECT_FALSE(all[0].toMap().contains(LYWindowIsOnscreenKey));
    EXPECT_FALSE(workspace().frontmostApplication());

    EXPECT_TRUE(workspace().terminate(app.pid()));
    EXPECT_FALSE(workspace().runningApplication(app.pid()));
    EXPECT_TRUE(windowServer().copyWindowList(LYWindowListScope::All, true).isEmpty());
    EXPECT_FALSE(workspace().activate(app.pid(), 0));

    EXPECT_TRUE(notices.empty());
    dispatch().runUntilIdle();
    const std::vector<QString> expected{
        LYWorkspaceDidLaunchApplication + " " + pid, LYWorkspaceDidActivateApplication + " " + pid,
        LYWorkspaceDidHideApplication + " " + pid, LYWorkspaceDidTerminateApplication + " " + pid};
    EXPECT_EQ(notices, expected);
}

// The program itself, and only it, is announced on the default centre before
// it becomes active, ahead of the workspace's notice; once in front, no more.
TEST_F(SimWorkspaceTest, ThisProgramIsAnnouncedBeforeItBecomesActive) {
    LYNotificationCenter::defaultCenter().addObserver(
        LYApplicationWillBecomeActiveNotification, nullptr,
        [this](const LYNotification &n) { notices.push_back(n.name + (n.object ? " object" : "")); });
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    dispatch().runUntilIdle();
    notices.clear();
    const qint32 own = workspace().processIdentifier();
    EXPECT_TRUE(workspace().activate(app.pid(), 0));
    EXPECT_TRUE(workspace().activate(own, LYActivateIgnoringOtherApps));
    EXPECT_TRUE(workspace().activate(own, LYActivateIgnoringOtherApps));
    dispatch().runUntilIdle();
    EXPECT_EQ(notices,
              (std::vector<QString>{LYWorkspaceDidActivateApplication + " " + QString::number(app.pid()),
                                    LYApplicationWillBecomeActiveNotification,
                                    LYWorkspaceDidActivateApplication + " " + QString::number(own)}));
}

TEST_F(SimWorkspaceTest, LaunchIsAnnouncedOnceTheApplicationFinishedLaunching) {
    SimApplication &app = desktop().launchApplication(
        {.bundleID = "com.example.Slow", .name = "Slow", .finishedLaunching = false});
    dispatch().runUntilIdle();
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(workspace().runningApplication(app.pid())->finishedLaunching);
    app.finishLaunching();
    dispatch().runUntilIdle();
    EXPECT_EQ(notices,
              std::vector<QString>{LYWorkspaceDidLaunchApplication + " " + QString::number(app.pid())});
}

TEST_F(SimWorkspaceTest, WindowNamesNeedScreenRecording) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    app.addWindow({.title = "Inbox"});
    desktop().ownApplication().addWindow({.title = "岚页", .layer = 3, .accessible = false});
    desktop().setScreenRecordingPermitted(false);
    const QVariantList rows = windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value(LYWindowNameKey).toString(), "岚页"); // our own window
    EXPECT_EQ(rows[0].toMap().value(LYWindowLayerKey).toInt(), 3);
    EXPECT_FALSE(rows[1].toMap().contains(LYWindowNameKey));
    EXPECT_EQ(rows[1].toMap().value(LYWindowOwnerNameKey).toString(), "Mail");
}

TEST_F(SimWorkspaceTest, ApplicationsCanDeclineOrDelayComingForward) {
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    mail.setRefusesActivation(true);
    EXPECT_FALSE(workspace().activate(mail.pid(), 0));
    mail.setRefusesActivation(false);
    mail.setActivationDelay(0.3);
    EXPECT_TRUE(workspace().activate(mail.pid(), 0));
    EXPECT_FALSE(workspace().frontmostApplication());
    dispatch().advance(0.3);
    EXPECT_EQ(workspace().frontmostApplication()->pid, mail.pid());
}

TEST_F(SimWorkspaceTest, ScreenLocksAtTheUptimeGiven) {
    SimSession &session = desktop().session();
    session.lockScreenAt(dispatch().uptime() + 1);
    EXPECT_FALSE(session.currentDictionary()->contains(LYSessionScreenIsLockedKey));
    dispatch().advance(1);
    EXPECT_TRUE(session.currentDictionary()->value(LYSessionScreenIsLockedKey).toBool());
    session.unlockScreen();
    EXPECT_FALSE(session.currentDictionary()->contains(LYSessionScreenIsLockedKey));
}

} // namespace
