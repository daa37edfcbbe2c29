/*
 * Checks what LYApplicationActivation does with a request for an application: open it, hide it
 * when it is already in front with a window, or drop the request. The fixture wires its callbacks
 * to plain members, so a test can change the situation between a request and its answer. For
 * another program in front, the window check waits on a queue of its own, and answer() runs that
 * queue and then the main turns in which the decision takes effect. Outcomes are read from the
 * opened paths, the hide notifications, the announcements and the alerts.
 */
#include "AppSwitcherFixture.h"

#include "appswitcher/LYApplicationActivation.h"
#include "base/LYNotificationCenter.h"
#include "base/QYIsolatedName.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimAlerts.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <memory>

namespace {

// Has to match the name of the queue that the activation code uses, since draining and counting go
// by this name.
const QString Queue = "local.lanye.activation-window";

// With its defaults the row describes a window that counts for pid, so a test states just what
// differs. An invalid onscreen leaves the key out of the map altogether, which is not the same as
// storing false.
QVariantMap row(qint32 pid, double layer = 0, double alpha = 1, QRectF bounds = {10, 20, 800, 600},
                QVariant onscreen = true) {
    QVariantMap map{{LYWindowOwnerPIDKey, pid},
                    {LYWindowLayerKey, layer},
                    {LYWindowAlphaKey, alpha},
                    {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, bounds.x()},
                                                    {LYWindowBoundsYKey, bounds.y()},
                                                    {LYWindowBoundsWidthKey, bounds.width()},
                                                    {LYWindowBoundsHeightKey, bounds.height()}}}};
    if (onscreen.isValid())
        map.insert(LYWindowIsOnscreenKey, onscreen);
    return map;
}

} // namespace

TEST(VisibleApplicationWindow, OnlyOrdinaryVisibleWindowsOfTheProcessCount) {
    // Each row departs from an accepted one in a single respect, so a failure points at one
    // condition. The flag must be a real boolean: the number 1 is refused.
    const std::pair<const char *, QVariantMap> refused[] = {
        {"off screen", row(7, 0, 1, {10, 20, 800, 600}, QVariant())},
        {"on-screen flag as a number", row(7, 0, 1, {10, 20, 800, 600}, 1)},
        {"transparent", row(7, 0, 0)},
        {"floating layer", row(7, 3)},
        {"another process", row(8)},
        {"one point", row(7, 0, 1, {10, 20, 1, 1})},
        {"infinite origin", row(7, 0, 1, {qInf(), 20, 800, 600})},
        {"no bounds", QVariantMap{{LYWindowOwnerPIDKey, 7},
                                  {LYWindowLayerKey, 0},
                                  {LYWindowAlphaKey, 1.0},
                                  {LYWindowIsOnscreenKey, true}}},
    };
    for (const auto &[name, candidate] : refused)
        EXPECT_FALSE(LYHasVisibleApplicationWindow(7, {candidate})) << name;
    // One matching row is enough, wherever it stands. Half transparent and 2 by 2 points still
    // counts, while 1 by 1 was refused above.
    EXPECT_TRUE(LYHasVisibleApplicationWindow(7, {row(8), row(7, 0, 0.5, {10, 20, 2, 2})}));
    EXPECT_FALSE(LYHasVisibleApplicationWindow(7, {}));
    // Process 0 is refused even though the row's owner matches it.
    EXPECT_FALSE(LYHasVisibleApplicationWindow(0, {row(0)}));
}

class ApplicationActivationTest : public AppSwitcherFixture {
  protected:
    // The callbacks read the members when they are called, not when they are set. That lets a test
    // alter preview or hideFrontmost after request() and have the pending answer see the new
    // value.
    ApplicationActivationTest() {
        activation.previewShown = [this] { return preview; };
        activation.sessionActive = [this] { return sessionUsable; };
        activation.secureInputActive = [this] { return session.secureEventInputEnabled(); };
        activation.hideFrontmost = [this] { return hideFrontmost; };
        activation.onWillActivateApplication = [this] { ++willActivate; };
        activation.alert = [this](const QString &text) { alerts << text; };
        LYNotificationCenter::defaultCenter().addObserver(
            "local.lanye.external-window-will-activate", nullptr, [this](const LYNotification &note) {
                announced << note.userInfo;
                // The number of opened paths at this moment tells whether the announcement came
                // before the open call: 0 means before.
                openedWhenAnnounced << desktop().workspace().openedPaths().size();
            });
        // Counts hidings as they happen. isHidden() alone could not tell one hiding from two.
        desktop().workspace().notificationCenter().addObserver(LYWorkspaceDidHideApplication, nullptr,
                                                               [this](const LYNotification &) { ++hides; });
        target = &launch("test.target", "Target");
        other = &launch("test.other", "Other");
    }

    // The target in front, with one ordinary window at (10, 20, 800 x 600).
    SimWindow &targetInFrontWithWindow() {
        SimWindow &window = target->addWindow({"文稿", {10, 20, 800, 600}});
        target->activate();
        return window;
    }

    // By default the request comes from the app bar; true stands for a direct shortcut, which is
    // also allowed under secure input.
    void request(bool directShortcut = false) {
        activation.activateEntry(entryFor("test.target", "Target"), directShortcut);
    }
    // The window check's queue, then the main turns that follow.
    void answer() {
        // The order matters: the queue produces the answer about the windows, and the main turns
        // afterwards act on it.
        dispatch().drain(Queue);
        dispatch().runUntilIdle();
    }
    int opens() { return int(desktop().workspace().openedPaths().size()); }

    LYApplicationActivation activation;
    bool preview = false;
    bool sessionUsable = true;
    bool hideFrontmost = true;
    int willActivate = 0;
    int hides = 0;
    QStringList alerts;
    QList<QVariantMap> announced;
    QList<qsizetype> openedWhenAnnounced;
    SimApplication *target = nullptr;
    SimApplication *other = nullptr;
};

TEST_F(ApplicationActivationTest, BackgroundApplicationIsOpenedWithoutReadingWindows) {
    other->activate();
    request();
    EXPECT_EQ(willActivate, 1);
    // The target is not in front, so there is nothing to hide and no window check is queued.
    EXPECT_EQ(dispatch().pendingCount(Queue), 0);
    EXPECT_EQ(desktop().workspace().openedPaths(), QStringList{"/Applications/Target.app"});
    EXPECT_EQ(desktop().frontmostPID(), target->pid());
    EXPECT_EQ(announced, (QList<QVariantMap>{QVariantMap{{"pid", target->pid()}}}));
    EXPECT_EQ(openedWhenAnnounced, QList<qsizetype>{0}) << "announced before the open call";
}

TEST_F(ApplicationActivationTest, FrontmostApplicationWithAWindowIsHidden) {
    targetInFrontWithWindow();
    request();
    EXPECT_EQ(dispatch().pendingCount(Queue), 1);
    answer();
    EXPECT_TRUE(target->isHidden());
    EXPECT_EQ(opens(), 0);

    // Each request decides on fresh rows: now it is not in front, so it opens.
    request();
    // The open call is made within the request itself, before any queue runs. Just the change of
    // the frontmost application needs the main turns below.
    EXPECT_EQ(opens(), 1);
    dispatch().runUntilIdle();
    EXPECT_EQ(desktop().frontmostPID(), target->pid());
    request();
    answer();
    // The third request finds the target in front again and hides it a second time.
    EXPECT_EQ(hides, 2);
}

TEST_F(ApplicationActivationTest, WindowCheckHidesOnlyForAShownOrMinimizedWindow) {
    const auto floating = [](SimApplication &app) {
        SimWindowSpec spec{"浮动", {0, 0, 300, 200}};
        // Layer 3 puts the window above the ordinary ones, so it does not count as a window of the
        // application.
        spec.layer = 3;
        app.addWindow(spec);
    };
    const auto ordinary = [](SimApplication &app) { app.addWindow({"文稿", {10, 20, 800, 600}}); };
    const auto minimized = [](SimApplication &app) { app.addWindow({"最小化"}).setMinimized(true); };
    // The column hidden decides both outcomes: true means hidden and not opened, false means
    // opened once and left visible.
    const struct {
        const char *name;
        std::function<void(SimApplication &)> arrange;
        bool hidden;
    } cases[] = {
        {"no window", [](SimApplication &) {}, false},
        {"an ordinary window", ordinary, true},
        {"a minimized window", minimized, true},
        {"only a floating window", floating, false},
        {"a transparent window",
         [](SimApplication &app) {
             SimWindowSpec spec{"透明", {10, 20, 800, 600}};
             spec.alpha = 0;
             app.addWindow(spec);
         },
         false},
        {"a window Accessibility does not list",
         [](SimApplication &app) {
             SimWindowSpec spec{"隐形", {10, 20, 800, 600}};
             // The window is on the screen but missing from the Accessibility list, and the result
             // is no hiding. A row from the window server is not enough by itself.
             spec.accessible = false;
             app.addWindow(spec);
         },
         false},
        {"an application slower than its time-out",
         [&](SimApplication &app) {
             ordinary(app);
             // The program answers too slowly for its time-out. Without an answer it is opened,
             // not hidden.
             app.setLatency(0.2);
         },
         false},
        {"a minimized window after 64 others",
         [&](SimApplication &app) {
             // Added first, it ends up behind the 64 floating windows and is the 65th to be read.
             // The check gives up before reaching it, so the application is opened although a
             // minimized window would count.
             minimized(app); // the back window comes last
             for (int i = 0; i < 64; ++i)
                 floating(app);
         },
         false},
        {"an ordinary window read after the deadline",
         [&](SimApplication &app) {
             ordinary(app);
             floating(app);
             floating(app);
             // The delay of 0.03 adds up over the reads. Two floating windows lie in front of the
             // ordinary one, so the deadline has passed by the time it would be reached.
             app.setLatency(0.03);
         },
         false},
    };
    int index = 0;
    for (const auto &c : cases) {
        // A bundle identifier and name of its own for each case keep the windows of one case from
        // counting in another.
        const QString bundleID = QString("test.case%1").arg(++index);
        const QString name = QString("Case%1").arg(index);
        SimApplication &app = launch(bundleID, name);
        c.arrange(app);
        app.activate();
        // Opened paths pile up over the cases, so the difference is compared and not the total.
        const int before = opens();
        activation.activateEntry(entryFor(bundleID, name), false);
        answer();
        EXPECT_EQ(app.isHidden(), c.hidden) << c.name;
        EXPECT_EQ(opens(), before + (c.hidden ? 0 : 1)) << c.name;
        app.quit();
    }
}

// The program in front is judged by what its windows are, not by the screen:
// a minimized window counts, a panel or a window without a title bar never.
TEST_F(ApplicationActivationTest, OwnWindowsCountByWhatTheyAre) {
    const auto shown = [](QWidget &window) { window.show(); };
    const struct {
        const char *name;
        QYWindowKind kind;
        std::function<void(QWidget &)> arrange;
        bool hidden;
    } cases[] = {
        {"a shown window", QYWindowKind::Regular, shown, true},
        {"a minimized window", QYWindowKind::Regular,
         [](QWidget &window) {
             window.show();
             window.showMinimized();
         },
         true},
        {"a window shown minimized", QYWindowKind::Regular, [](QWidget &window) { window.showMinimized(); },
         true},
        {"a window hidden again", QYWindowKind::Regular,
         [](QWidget &window) {
             window.show();
             window.hide();
         },
         false},
        {"a window without a title bar", QYWindowKind::Regular,
         [](QWidget &window) {
             window.setWindowFlag(Qt::FramelessWindowHint);
             window.show();
         },
         false},
        {"a panel at level 0", QYWindowKind::Panel,
         [](QWidget &window) {
             // Level 0 is the level of ordinary windows, yet the panel must not count: its kind
             // decides, not its level.
             QYSetWindowLevel(&window, 0);
             window.show();
         },
         false},
    };
    SimApplication &own = desktop().ownApplication();
    // Installed so that the cases which open the program find it; an application that is not found
    // raises an alert instead.
    desktop().workspace().installApplication({"local.lanye.mac", "岚页"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by the loop body, the window is destroyed before the next case, where it would
        // otherwise count as well.
        const std::unique_ptr<QWidget> window(QYMakeWindow<QWidget>(c.kind));
        window->setGeometry(100, 100, 400, 300);
        c.arrange(*window);
        // The case before may have left the program hidden, so it is shown again before it is
        // brought to the front.
        own.unhide();
        own.activate();
        const int before = opens();
        activation.activateEntry(entryFor("local.lanye.mac", "岚页"), false);
        EXPECT_EQ(dispatch().pendingCount(Queue), 0) << "no Accessibility read of itself";
        dispatch().runUntilIdle();
        EXPECT_EQ(own.isHidden(), c.hidden);
        EXPECT_EQ(opens(), before + (c.hidden ? 0 : 1));
    }
}

TEST_F(ApplicationActivationTest, RequestsThatNeedNoCheckReadNoWindows) {
    targetInFrontWithWindow();
    // With the setting off, the target is opened straight away although it is in front with a
    // window.
    hideFrontmost = false;
    request();
    EXPECT_EQ(dispatch().pendingCount(Queue), 0);
    EXPECT_EQ(opens(), 1);
}

TEST_F(ApplicationActivationTest, LateAnswersAreDropped) {
    targetInFrontWithWindow();
    request();
    // Sent before the first answer has arrived, this request makes that answer out of date. Had
    // both acted, hides would be 2.
    request();
    answer();
    EXPECT_EQ(hides, 1) << "only the newer request acts";
    EXPECT_EQ(opens(), 0);

    // The hub stopped (or the session resigned) before the answer came.
    target->activate();
    request();
    // Makes the pending request stale, so its answer neither hides nor opens anything and hides
    // stays at 1 from the first half.
    activation.advanceGeneration();
    answer();
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(opens(), 0);
}

TEST_F(ApplicationActivationTest, AnswersCountOnlyInAStillValidSituation) {
    // meanwhile runs after the request and before its answer. Secure input stops an app bar
    // request but not a direct shortcut, whereas an unusable session stops both.
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        bool directShortcut;
        int hides;
    } cases[] = {
        {"secure input, app bar", [&] { session.setSecureInput(true); }, false, 0},
        {"secure input, direct shortcut", [&] { session.setSecureInput(true); }, true, 1},
        {"session unusable, direct shortcut", [&] { sessionUsable = false; }, true, 0},
        {"session unusable, app bar", [&] { sessionUsable = false; }, false, 0},
        {"preview opened", [&] { preview = true; }, false, 0},
        {"setting switched off", [&] { hideFrontmost = false; }, false, 0},
        {"user switched", [&] { other->activate(); }, false, 0},
    };
    targetInFrontWithWindow();
    for (const auto &c : cases) {
        // The direct shortcut case hides the target, and other cases change the session, the
        // preview or the frontmost application, so everything is put back before each request.
        target->unhide();
        target->activate();
        session.setSecureInput(false);
        sessionUsable = true;
        preview = false;
        hideFrontmost = true;
        hides = 0;
        const int before = opens();
        request(c.directShortcut);
        c.meanwhile();
        answer();
        EXPECT_EQ(hides, c.hides) << c.name;
        // This is the one case that ends in an open call. The check was queued while the setting
        // was on; when the answer comes it is off, so the target is opened instead of hidden: 0
        // hidings, 1 opening. The other cases without a hiding do nothing at all.
        const bool opened = QString(c.name) == "setting switched off";
        EXPECT_EQ(opens(), before + (opened ? 1 : 0)) << c.name;
    }
}

TEST_F(ApplicationActivationTest, PreviewIgnoresRequests) {
    preview = true;
    request();
    // The preview is looked at before onWillActivateApplication, so a dropped request leaves no
    // trace.
    EXPECT_EQ(willActivate, 0);
    EXPECT_EQ(opens(), 0);
}

TEST_F(ApplicationActivationTest, OnlyARunningFinishedApplicationIsAnnounced) {
    target->quit();
    // The application has quit but its bundle can still be found, so the request launches it.
    // There is no running process to announce.
    desktop().workspace().installApplication({"test.target", "Target"});
    request();
    EXPECT_TRUE(announced.isEmpty());
    dispatch().runUntilIdle();
    // The new process has an identifier the test does not know, so it checks only that the other
    // application is no longer in front.
    EXPECT_NE(desktop().frontmostPID(), other->pid()) << "launched and activated";

    // The last argument, false, leaves the application unfinished until finishLaunching() is
    // called.
    SimApplication &late =
        desktop().launchApplication({"test.late", "Late", {}, {}, LYActivationPolicy::Regular, false});
    activation.activateEntry(entryFor("test.late", "Late"), false);
    EXPECT_TRUE(announced.isEmpty()) << "still launching";
    late.finishLaunching();
    activation.activateEntry(entryFor("test.late", "Late"), false);
    answer(); // it came to the front meanwhile, without a window: opened again
    // Two requests but one announcement: the first came while the application was still launching.
    EXPECT_EQ(announced, (QList<QVariantMap>{QVariantMap{{"pid", late.pid()}}}));
}

TEST_F(ApplicationActivationTest, MissingAndFailingApplicationsAreReported) {
    // Nothing is installed for this entry, so the alert is raised within the call and no open is
    // tried.
    activation.activateEntry(entryFor("test.gone", "Gone"), false);
    EXPECT_EQ(alerts, QStringList{"找不到“" + QYIsolatedName("Gone") + "”，请重新添加该应用。"});
    EXPECT_EQ(opens(), 0);

    desktop().workspace().failOpening("/Applications/Target.app", "应用已损坏");
    request();
    EXPECT_EQ(alerts.size(), 1) << "the error comes later";
    // The failure of the open call is reported in a later main turn, which is why the alert count
    // was still 1 just before.
    dispatch().runUntilIdle();
    EXPECT_EQ(alerts.last(), "无法打开“" + QYIsolatedName("Target") + "”：应用已损坏");
}
