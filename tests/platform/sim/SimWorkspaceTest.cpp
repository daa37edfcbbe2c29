/*
 * Drives a simulated workspace through launching, activating, hiding and quitting applications,
 * and checks what a reader then finds: the frontmost application, the running records, the window
 * list and the notices. Unless a delay is set, a change shows at once in queries, while notices
 * wait until the dispatch queue runs, so a test that compares notices calls runUntilIdle first.
 * Time is simulated as well: a delayed activation or a screen lock falls due when a test advances
 * the clock. The fixture collects four kinds of workspace notice as text, in the order they
 * arrive.
 */
#include "SimDesktopTest.h"

#include "base/LYNotificationCenter.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorkspace.h"

#include <QSet>
#include <functional>

namespace {

class SimWorkspaceTest : public SimDesktopTest {
  protected:
    SimWorkspaceTest() {
        for (const QString &name : {LYWorkspaceDidLaunchApplication, LYWorkspaceDidActivateApplication,
                                    LYWorkspaceDidHideApplication, LYWorkspaceDidTerminateApplication})
            workspace().notificationCenter().addObserver(name, nullptr, [this](const LYNotification &n) {
                // Name and pid go into one string, so that one comparison covers the kind of
                // notice, the application and the order.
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
    // The program runs from the start but has not been activated, so nothing is in front yet.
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
    // For a hidden window the key is left out rather than set to false, so a reader has to test
    // for its presence.
    EXPECT_FALSE(all[0].toMap().contains(LYWindowIsOnscreenKey));
    // Mail is the only application launched here, so hiding it leaves none to come forward.
    EXPECT_FALSE(workspace().frontmostApplication());

    EXPECT_TRUE(workspace().terminate(app.pid()));
    EXPECT_FALSE(workspace().runningApplication(app.pid()));
    EXPECT_TRUE(windowServer().copyWindowList(LYWindowListScope::All, true).isEmpty());
    // Once terminated, the pid no longer names a running application, and activation reports
    // failure.
    EXPECT_FALSE(workspace().activate(app.pid(), 0));

    // The queries above already saw the changes, yet no notice has been delivered: they are
    // queued, and arrive in the order of the changes when the dispatch queue runs.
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
    // Drops Mail's launch notice, so that the comparison below starts with the first activation.
    notices.clear();
    const qint32 own = workspace().processIdentifier();
    // Mail goes first so that the program has another application to take the front from. The
    // repeated activation, with the program already in front, adds nothing to the list.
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
    // The record is there and says that the launch is unfinished; the notice waits for
    // finishLaunching.
    EXPECT_FALSE(workspace().runningApplication(app.pid())->finishedLaunching);
    app.finishLaunching();
    dispatch().runUntilIdle();
    EXPECT_EQ(notices,
              std::vector<QString>{LYWorkspaceDidLaunchApplication + " " + QString::number(app.pid())});
}

TEST_F(SimWorkspaceTest, WindowNamesNeedScreenRecording) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = app.addWindow({.title = "Inbox"});
    // At layer 3 this window lies above the inbox. Rows run front to back, so it is row 0 and the
    // inbox is row 1.
    desktop().ownApplication().addWindow({.title = "岚页", .layer = 3, .accessible = false});
    desktop().setScreenRecordingPermitted(false);
    const QVariantList rows = windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value(LYWindowNameKey).toString(), "岚页"); // our own window
    EXPECT_EQ(rows[0].toMap().value(LYWindowLayerKey).toInt(), 3);
    // Without the permission, another application's window loses the name key altogether, while
    // its owner's name remains.
    EXPECT_FALSE(rows[1].toMap().contains(LYWindowNameKey));
    EXPECT_EQ(rows[1].toMap().value(LYWindowOwnerNameKey).toString(), "Mail");

    // The next read follows the permission and the sharing state, though
    // nothing else of the window changed.
    desktop().setScreenRecordingPermitted(true);
    inbox.setSharingState(0);
    const QVariantMap later = windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true)[1].toMap();
    EXPECT_EQ(later.value(LYWindowNameKey).toString(), "Inbox");
    EXPECT_EQ(later.value(LYWindowSharingStateKey).toInt(), 0);
}

TEST_F(SimWorkspaceTest, ApplicationsCanDeclineOrDelayComingForward) {
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    mail.setRefusesActivation(true);
    EXPECT_FALSE(workspace().activate(mail.pid(), 0));
    mail.setRefusesActivation(false);
    mail.setActivationDelay(0.3);
    // True means that the request was taken, not that the application is in front: with a delay of
    // 0.3 it gets there only when the simulated clock has moved on that far.
    EXPECT_TRUE(workspace().activate(mail.pid(), 0));
    EXPECT_FALSE(workspace().frontmostApplication());
    dispatch().advance(0.3);
    EXPECT_EQ(workspace().frontmostApplication()->pid, mail.pid());
}

TEST_F(SimWorkspaceTest, ScreenLocksAtTheUptimeGiven) {
    SimSession &session = desktop().session();
    // This is an absolute uptime, not an interval. Advancing by 1 reaches it exactly, which is
    // enough for the lock to take effect.
    session.lockScreenAt(dispatch().uptime() + 1);
    EXPECT_FALSE(session.currentDictionary()->contains(LYSessionScreenIsLockedKey));
    dispatch().advance(1);
    EXPECT_TRUE(session.currentDictionary()->value(LYSessionScreenIsLockedKey).toBool());
    session.unlockScreen();
    // Unlocking removes the key rather than setting it to false, so the dictionary has no lock
    // entry, as before the lock.
    EXPECT_FALSE(session.currentDictionary()->contains(LYSessionScreenIsLockedKey));
}

// What a test compares of a record: every field.
QStringList fieldsOf(const LYRunningApplication &record) {
    // A field added to the record has to be added here, or a stale value in it goes unnoticed. The
    // icon counts by cacheKey, which copies of one Qt image share and separately drawn ones do
    // not, so both records must carry the same icon and not just one that looks alike.
    return {QString::number(record.pid),
            record.bundleIdentifier,
            record.localizedName,
            record.bundlePath,
            record.launchDate ? QString::number(*record.launchDate, 'f', 3) : QStringLiteral("none"),
            QString::number(int(record.activationPolicy)),
            QStringLiteral("hidden %1 finished %2 terminated %3 active %4")
                .arg(int(record.hidden))
                .arg(int(record.finishedLaunching))
                .arg(int(record.terminated))
                .arg(int(record.active)),
            QString::number(record.icon.cacheKey())};
}

// The list of running applications is shared from one query to the next;
// after every kind of change it holds what records made afresh, one process
// at a time, hold.
TEST_F(SimWorkspaceTest, SharedRunningRecordsFollowEveryChange) {
    // Applications that quit stay in this list; isTerminated leaves them out when the expected
    // pids are gathered.
    std::vector<SimApplication *> apps;
    for (int i = 0; i < 4; ++i)
        apps.push_back(&desktop().launchApplication({.bundleID = QStringLiteral("com.example.app%1").arg(i),
                                                     .name = QStringLiteral("App %1").arg(i)}));
    apps[3]->setActivationDelay(0.5);
    // The steps run in this order on one desktop with a query after each, so a record kept from
    // the previous query and not refreshed would differ. The expected list holds five processes at
    // first, six once Slow is launched, five after the termination and four at the end.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"nothing changed", [] {}},
        {"an activation", [&] { apps[1]->activate(); }},
        {"another activation", [&] { EXPECT_TRUE(workspace().activate(apps[2]->pid(), 0)); }},
        {"a delayed activation falls due",
         [&] {
             EXPECT_TRUE(workspace().activate(apps[3]->pid(), 0));
             dispatch().advance(0.5);
         }},
        {"the frontmost hides", [&] { apps[3]->hide(); }},
        {"shown again", [&] { apps[3]->unhide(); }},
        {"no longer regular", [&] { apps[1]->setActivationPolicy(LYActivationPolicy::Accessory); }},
        {"a launch still going on",
         [&] {
             apps.push_back(&desktop().launchApplication(
                 {.bundleID = "com.example.slow", .name = "Slow", .finishedLaunching = false}));
         }},
        {"its launch finished", [&] { apps.back()->finishLaunching(); }},
        {"a termination", [&] { apps[2]->quit(); }},
        {"the frontmost terminated",
         [&] {
             apps[0]->activate();
             apps[0]->quit();
         }},
    };
    for (const auto &[step, change] : steps) {
        change();
        const QList<LYRunningApplication> records = workspace().runningApplications();
        // The program itself comes first, then the applications still running in the order of
        // their launch.
        std::vector<qint32> pids{workspace().processIdentifier()};
        for (const SimApplication *app : apps)
            if (!app->isTerminated())
                pids.push_back(app->pid());
        // A wrong length stops the test here, since the loop uses positions in records to index
        // pids.
        ASSERT_EQ(size_t(records.size()), pids.size()) << step;
        for (qsizetype i = 0; i < records.size(); ++i) {
            ASSERT_EQ(records[i].pid, pids[size_t(i)]) << step;
            EXPECT_EQ(fieldsOf(records[i]), fieldsOf(*workspace().runningApplication(records[i].pid)))
                << step;
        }
    }
}

// Three applications activated in turn: the one in front goes away, the one
// activated before it comes forward, its window in front.
TEST_F(SimWorkspaceTest, HidingOrQuittingTheFrontmostApplicationBringsTheNextOneForward) {
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimApplication &music = desktop().launchApplication({.bundleID = "com.example.Music", .name = "Music"});
    const quint32 inbox = mail.addWindow({.title = "Inbox"}).number();
    notes.addWindow({.title = "List"});
    music.addWindow({.title = "Player"});
    // The order of activation, Mail, Notes, Music, decides who comes forward next, going backwards
    // from the last.
    for (SimApplication *app : {&mail, &notes, &music})
        ASSERT_TRUE(workspace().activate(app->pid(), 0));

    EXPECT_TRUE(workspace().hide(music.pid()));
    EXPECT_EQ(workspace().frontmostApplication()->pid, notes.pid());
    EXPECT_TRUE(workspace().terminate(notes.pid()));
    EXPECT_EQ(workspace().frontmostApplication()->pid, mail.pid());
    EXPECT_EQ(desktop().windowOrder().first(), inbox);

    // Hiding one behind the front leaves the front as it is.
    EXPECT_TRUE(workspace().unhide(music.pid()));
    EXPECT_TRUE(workspace().hide(music.pid()));
    EXPECT_EQ(workspace().frontmostApplication()->pid, mail.pid());
    // With none left, nothing is in front.
    EXPECT_TRUE(workspace().hide(mail.pid()));
    // Notes has quit and Music is hidden, so neither can take Mail's place.
    EXPECT_FALSE(workspace().frontmostApplication());
}

// Hiding takes an application's document windows off the screen, not the
// desktop the Finder draws nor the program's panels (the focus dimmer's):
// they stay, as an overlay does.
TEST_F(SimWorkspaceTest, HidingLeavesTheDesktopAndTheProgramsPanelsOnScreen) {
    SimApplication &finder = desktop().launchApplication({.bundleID = "com.apple.finder", .name = "Finder"});
    const quint32 downloads = finder.addWindow({.title = "下载"}).number();
    OwnWindows &own = LYPlatform().ownWindows();
    const quint32 workspaceWindow = own.windowShown({.title = "岚页"});
    const quint32 panel = own.windowShown({.title = "遮罩", .panel = true});
    // Collects the numbers in a set, so that the comparisons are about which windows are on screen
    // and not about their order, which hiding and showing may change.
    const auto onScreen = [&] {
        QSet<quint32> numbers;
        for (const QVariant &row : windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, false))
            numbers << row.toMap().value(LYWindowNumberKey).toUInt();
        return numbers;
    };
    const QSet<quint32> all = onScreen();
    ASSERT_TRUE(all.contains(QSet<quint32>{downloads, workspaceWindow, panel}));
    ASSERT_EQ(all.size(), 4) << "the Finder's desktop too";

    ASSERT_TRUE(workspace().hide(finder.pid()));
    ASSERT_TRUE(workspace().hide(workspace().processIdentifier()));
    // Two of the four go: the Finder's document window and the program's ordinary window. The
    // Finder's desktop and the panel remain, though both applications are hidden.
    EXPECT_EQ(onScreen(), (all - QSet<quint32>{downloads, workspaceWindow}));
    ASSERT_TRUE(workspace().unhide(finder.pid()));
    ASSERT_TRUE(workspace().unhide(workspace().processIdentifier()));
    EXPECT_EQ(onScreen(), all);
}

// Opening an installed application launches it with its windows: one named
// after it, centred on the main display, for a regular application unless
// it says otherwise; none for an accessory.
TEST_F(SimWorkspaceTest, LaunchingAnApplicationOpensItsWindow) {
    // No path is given, so the application is installed under its name in /Applications, where the
    // loop below opens it.
    desktop().workspace().installApplication({.bundleID = "com.example.Calendar", .name = "Calendar"});
    desktop().workspace().installApplication({.bundleID = "com.example.Helper",
                                              .name = "Helper",
                                              .activationPolicy = LYActivationPolicy::Accessory});
    desktop().workspace().installApplication(
        {.bundleID = "com.example.Two", .name = "Two"},
        QList<SimWindowSpec>{{.title = "A", .frame = QRectF(0, 30, 400, 300)},
                             {.title = "B", .frame = QRectF(500, 30, 400, 300)}});
    for (const char *name : {"Calendar", "Helper", "Two"})
        workspace().openApplication(QStringLiteral("/Applications/%1.app").arg(name), nullptr);

    const QVariantList rows = windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    QStringList shown;
    for (const QVariant &row : rows)
        shown << row.toMap().value(LYWindowNameKey).toString();
    // Front to back: Two was opened last and its second window lies over its first, Calendar got
    // one window with its own name, and Helper, an accessory, got none.
    ASSERT_EQ(shown, (QStringList{"B", "A", "Calendar"}));
    const QVariantMap bounds = rows.last().toMap().value(LYWindowBoundsKey).toMap();
    const QRectF calendar(
        bounds.value(LYWindowBoundsXKey).toDouble(), bounds.value(LYWindowBoundsYKey).toDouble(),
        bounds.value(LYWindowBoundsWidthKey).toDouble(), bounds.value(LYWindowBoundsHeightKey).toDouble());
    // The centre works out as x = 1512 / 2 = 756 and y = 25 + 957 / 2 = 503.5, so the 25 points
    // above that area do not count.
    EXPECT_EQ(calendar.center(), QRectF(0, 25, 1512, 957).center());
    EXPECT_EQ(workspace().frontmostApplication()->bundleIdentifier, "com.example.Two");
}

} // namespace
