/*
 * Checks live window capture on simulated applications: which windows become records, in what
 * order, on which display, and which error a failed read of the focused window gives. The tests
 * set up the desktop directly and run the engine's capture calls through onOperations(). Waiting
 * is part of what is tested: time-outs and retries are measured with LYUptime() and must match to
 * 1e-9 seconds, which real sleeping could not do.
 */
#include "DesktopFixture.h"

#include "layouts/QYLayoutsDocument.h"
#include "layouts/QYWindowCapture.h"
#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Keeps order and duplicates, so comparing the result also checks the order of capture.
QStringList titles(const QList<LiveWindowRecord> &windows) {
    QStringList out;
    for (const LiveWindowRecord &window : windows)
        out << window.title;
    return out;
}

// Wraps the engine's capture calls so that tests need not repeat the hop through onOperations().
class WindowCapture : public DesktopFixture {
  protected:
    // A pid of 0 asks for the windows of the applications in general; another value limits the
    // read to that process.
    QList<LiveWindowRecord> liveWindows(qint32 pid = 0) {
        return onOperations([&] { return engine().liveWindowsForPID(pid); });
    }

    std::optional<LiveWindowRecord> focusedWindow(LYError *error) {
        return onOperations([&] { return engine().focusedWindow(error); });
    }

    // Replaces the whole list in the settings in memory and saves nothing, so a second call would
    // leave only its own identifier excluded.
    void exclude(const QString &bundleID) {
        engine().settings().insert("excludedApplications", QJsonArray{bundleID});
    }
};

} // namespace

// The window runs from x 1300 to 2100 and the first display ends at 1512. That puts 212 points on
// the first and 588 on the external display, whose id the record must carry.
TEST_F(WindowCapture, RecordsCarryTheWindowsAttributesAndDisplay) {
    plugTwoDisplays();
    SimApplication &mail = launch("com.example.mail", "");
    mail.addWindow({.title = "Inbox",
                    .frame = QRectF(1300, 50, 800, 600), // more of it on the external display
                    .document = "file:///mail.db",
                    .identifier = "main"});

    const QList<LiveWindowRecord> windows = liveWindows();
    ASSERT_EQ(windows.size(), 1);
    const LiveWindowRecord &record = windows.first();
    // The id is made up during capture, so only its form can be checked.
    EXPECT_FALSE(QUuid::fromString(record.id).isNull());
    EXPECT_EQ(record.bundleID, "com.example.mail");
    EXPECT_EQ(record.appName, "com.example.mail") << "an application without a name";
    EXPECT_EQ(record.pid, mail.pid());
    EXPECT_EQ(record.title, "Inbox");
    EXPECT_EQ(record.document, "file:///mail.db");
    EXPECT_EQ(record.role, "AXWindow");
    EXPECT_EQ(record.subrole, "AXStandardWindow");
    EXPECT_EQ(record.identifier, "main");
    EXPECT_EQ(QRectF(record.x, record.y, record.width, record.height), QRectF(1300, 50, 800, 600));
    EXPECT_EQ(record.displayID, LYPlatform().displays().uuid(external));
    EXPECT_EQ(record.pattern, "");
    EXPECT_FALSE(record.exclusive);
    EXPECT_EQ(record.element.pid(), mail.pid());
    EXPECT_EQ(engine().lastCaptureSkipped(), 0);
}

// Calls the capture of a single window with a given display list, so the choice of display is
// tested apart from the enumeration.
TEST_F(WindowCapture, DisplayIsTheOneHoldingMostOfTheWindowAndTheFirstOtherwise) {
    plugTwoDisplays();
    // The position in this array decides ties and misses, so the expected ids are read from it and
    // not written out.
    const QJsonArray displays = QYEngine::currentDisplays();
    const QString first = displays.at(0).toObject().value("id").toString();
    const QString second = displays.at(1).toObject().value("id").toString();
    SimApplication &app = launch("com.example.a", "A");
    struct Case {
        const char *name;
        // Overlap decides. From 1112 to 1912, 400 points lie on each side of 1512, a tie that goes
        // to the first display. The second display ends at 4072, so a window starting there only
        // touches it and overlaps neither.
        QRectF frame;
        QString display;
    } const cases[] = {
        {"half on each: the first in id order", QRectF(1512 - 400, 0, 800, 400), first},
        {"entirely off screen", QRectF(10000, 10000, 300, 300), first},
        {"touching the second's edge only", QRectF(1512 + 2560, 0, 300, 300), first},
        {"mostly on the second", QRectF(1300, 50, 800, 600), second},
    };
    for (const Case &c : cases) {
        SimWindow &window = app.addWindow({.title = c.name, .frame = c.frame});
        const std::optional<LiveWindowRecord> record = onOperations([&] {
            return QYCaptureWindow(window.element(), *LYPlatform().workspace().runningApplication(app.pid()),
                                   displays);
        });
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->displayID, c.display) << c.name;
        // Closes the window so that each case works with a single one.
        window.close();
    }
}

// Five of the seven windows cannot be captured: full screen, dialog, sheet, unreadable size and
// zero height. Each adds one to the skipped count. The two others come back newest first, as a new
// window opens in front.
TEST_F(WindowCapture, UncapturableWindowsAreCountedAsSkipped) {
    plugTwoDisplays();
    SimApplication &app = launch("com.example.a", "A");
    app.addWindow({.title = "full screen"}).setFullScreen(true);
    app.addWindow({.title = "dialog", .subrole = "AXDialog"});
    app.addWindow({.title = "sheet", .role = "AXSheet", .subrole = ""});
    app.addWindow({.title = "no size"}).setAttributeError("AXSize", LYAXErrorAttributeUnsupported);
    app.addWindow({.title = "flat", .frame = QRectF(0, 0, 300, 0)});
    // A missing subrole is no reason to skip; the role alone is enough here.
    app.addWindow({.title = "no subrole", .subrole = ""});
    app.addWindow({.title = "standard"});

    EXPECT_EQ(titles(liveWindows()), (QStringList{"standard", "no subrole"}));
    EXPECT_EQ(engine().lastCaptureSkipped(), 5);
}

// Stacking alone would give a3, a2, a1. The focused a1 is moved to the head and the rest keep
// their order, while the applications follow in launch order, so b1 comes last although it was
// opened last.
TEST_F(WindowCapture, ApplicationsInOrderWithTheirFocusedWindowFirst) {
    plugTwoDisplays();
    SimApplication &a = launch("com.example.a", "A");
    SimWindow &a1 = a.addWindow({.title = "a1"});
    a.addWindow({.title = "a2"});
    a.addWindow({.title = "a3"});
    a.focus(a1); // focused, but behind a3 and a2
    SimApplication &b = launch("com.example.b", "B");
    b.addWindow({.title = "b1"});

    EXPECT_EQ(titles(liveWindows()), (QStringList{"a1", "a3", "a2", "b1"}));
    EXPECT_EQ(titles(liveWindows(b.pid())), (QStringList{"b1"}));
}

// Sets up one application for each reason to be left out, then a hidden one, which is still
// enumerated.
TEST_F(WindowCapture, WhichApplicationsAreEnumerated) {
    plugTwoDisplays();
    desktop().ownApplication().addWindow({.title = "own"});
    SimApplication &agent = desktop().launchApplication({.bundleID = "com.example.agent",
                                                         .name = "Agent",
                                                         .activationPolicy = LYActivationPolicy::Accessory});
    agent.addWindow({.title = "agent"});
    launch("com.example.excluded", "Excluded").addWindow({.title = "excluded"});
    launch("", "No bundle").addWindow({.title = "no bundle"});
    SimApplication &quit = launch("com.example.quit", "Quit");
    quit.addWindow({.title = "quit"});
    quit.quit();
    SimApplication &hidden = launch("com.example.hidden", "Hidden");
    hidden.addWindow({.title = "hidden"});
    hidden.hide();
    exclude("com.example.excluded");

    EXPECT_EQ(titles(liveWindows()), (QStringList{"hidden"}));
    // Being an accessory keeps an application out of the general run only. The program's own
    // windows and those of an application that has quit stay out even when asked for by pid.
    EXPECT_EQ(titles(liveWindows(agent.pid())), (QStringList{"agent"})) << "asked for by its pid";
    EXPECT_TRUE(liveWindows(desktop().ownApplication().pid()).isEmpty());
    EXPECT_TRUE(liveWindows(quit.pid()).isEmpty());
}

TEST_F(WindowCapture, NothingWithoutPermissionAndAHungApplicationCostsItsTimeOuts) {
    plugTwoDisplays();
    SimApplication &slow = launch("com.example.slow", "Slow");
    slow.addWindow({.title = "slow"});
    launch("com.example.b", "B").addWindow({.title = "b"});

    desktop().setAccessibilityTrusted(false);
    EXPECT_TRUE(liveWindows().isEmpty());
    // Without permission no window is looked at, so none counts as skipped either.
    EXPECT_EQ(engine().lastCaptureSkipped(), 0);

    desktop().setAccessibilityTrusted(true);
    // Far beyond the 0.7 s time-out, so both calls to this application fail: 2 × 0.7 = 1.4 s. The
    // application after it must still be read.
    slow.setLatency(30);
    const double start = LYUptime();
    EXPECT_EQ(titles(liveWindows()), (QStringList{"b"}));
    // Its window list and focused window each wait out the application's 0.7 s.
    EXPECT_NEAR(LYUptime() - start, 1.4, 1e-9);
}

// Covers the direct route through the focused window attribute, then the fallback through the
// focused element.
TEST_F(WindowCapture, FocusedWindowIsTheFrontApplicationsFocusedWindow) {
    plugTwoDisplays();
    SimApplication &app = launch("com.example.a", "A");
    SimWindow &front = app.addWindow({.title = "front"});
    app.addWindow({.title = "other"});
    app.focus(front);
    app.activate();

    // Filled in beforehand, so that an empty error afterwards shows it was cleared and not merely
    // left alone.
    LYError error{QYErrorDomain, 99, "left over"};
    std::optional<LiveWindowRecord> record = focusedWindow(&error);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "front");
    EXPECT_EQ(error, LYError{}) << "cleared on success";

    // Without a focused window the focused element names it: the window
    // itself, or a part of it that knows its window.
    app.setAttributeError("AXFocusedWindow", LYAXErrorNoValue);
    for (const bool inside : {false, true}) {
        app.setFocusInsideWindow(inside);
        // Passing no error object is allowed.
        record = focusedWindow(nullptr);
        ASSERT_TRUE(record) << inside;
        EXPECT_EQ(record->title, "front");
    }
}

// Each row arranges one reason for failure and states the code, the text and the time spent. The
// text matters because code 82 and code 83 each stand for more than one reason.
TEST_F(WindowCapture, FocusedWindowFailures) {
    plugTwoDisplays();
    SimApplication &app = launch("com.example.a", "A");
    SimWindow &window = app.addWindow({.title = "a"});
    SimWindow &foreign = launch("com.example.b", "B").addWindow({.title = "b"});

    struct Case {
        const char *name;
        std::function<void()> arrange;
        int code;
        QString text;
        // 0.36 is three such waits. 0 marks failures reported at once, where trying again is not
        // expected to help.
        double elapsed; // retries wait 0.12 s each
    } const cases[] = {
        {"no permission", [&] { desktop().setAccessibilityTrusted(false); }, 10,
         "请先授权岚页的窗口控制权限。", 0},
        {"nothing in front", [] {}, 80, "暂未读取到前台应用，请保持目标窗口在前台后重试。", 0.36},
        {"this program in front", [&] { desktop().ownApplication().activate(); }, 81,
         "当前活动窗口是岚页，请在选取期间切换到要保存的应用窗口。", 0.36},
        {"excluded",
         [&] {
             // The application has to be in front first; the exclusion is checked against the
             // front application.
             app.activate();
             exclude("com.example.a");
         },
         83, "此应用已被排除，未保存任何窗口。", 0},
        {"no focused window",
         [&] {
             app.activate();
             app.clearFocus();
         },
         82, "目标应用尚未提供活动窗口，请点击目标窗口后重试。", 0.36},
        {"focused window of another process",
         [&] {
             app.activate();
             // The front application now names a window of the other process as focused. The pids
             // disagree, which is taken for a switch in progress and tried again.
             app.focus(foreign);
         },
         82, "窗口焦点正在切换，未读取其他应用的窗口。", 0.36},
        {"full screen",
         [&] {
             app.activate();
             window.setFullScreen(true);
         },
         83, "活动窗口无法保存：全屏窗口、对话框及无法读取位置大小的窗口不支持此操作。", 0},
    };
    // The rows share one desktop, so permission, exclusions, full screen and focus are put back
    // before each. Which application is in front is not reset: the "nothing in front" row has to
    // stay ahead of those that activate one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desktop().setAccessibilityTrusted(true);
        engine().settings().remove("excludedApplications");
        window.setFullScreen(false);
        app.focus(window);
        c.arrange();
        const double start = LYUptime();
        LYError error;
        EXPECT_FALSE(focusedWindow(&error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.text);
        EXPECT_NEAR(LYUptime() - start, c.elapsed, 1e-9);
    }
}

// The user brings another application forward while the window is read: that
// attempt is not trusted, and the next one reads the new front application.
TEST_F(WindowCapture, FrontApplicationChangingDuringTheReadIsReadAgain) {
    plugTwoDisplays();
    SimApplication &first = launch("com.example.a", "A");
    SimWindow &firstWindow = first.addWindow({.title = "a"});
    SimApplication &second = launch("com.example.b", "B");
    second.addWindow({.title = "b"});
    first.activate();
    first.focus(firstWindow);
    bool switched = false;
    // Switches once, from inside a call on the first window, so the change falls in the middle of
    // the read and not before it.
    desktop().setWindowCallObserver([&](SimWindow &window, const QString &, bool) {
        if (&window == &firstWindow && !switched) {
            switched = true;
            second.activate();
        }
    });

    const double start = LYUptime();
    LYError error{"stale", 1, "stale"};
    const std::optional<LiveWindowRecord> record = focusedWindow(&error);
    ASSERT_TRUE(record) << error.description.toStdString();
    EXPECT_EQ(record->bundleID, "com.example.b");
    EXPECT_EQ(record->title, "b");
    EXPECT_EQ(error, LYError{}) << "success clears the failed attempt's error";
    // One wait of 0.12 s: the first attempt is thrown away and the second succeeds.
    EXPECT_NEAR(LYUptime() - start, 0.12, 1e-9);

    // Switching back and forth on every read never settles.
    desktop().setWindowCallObserver([&](SimWindow &window, const QString &, bool) {
        (window.pid() == first.pid() ? second : first).activate();
    });
    // Whichever application's window is read, the other comes forward, so the attempts run out and
    // the last error is reported.
    EXPECT_FALSE(focusedWindow(&error));
    EXPECT_EQ(error.code, 82);
    EXPECT_EQ(error.description, "前台应用正在切换，请保持目标窗口在前台后重试。");
}

// No application with this pid was launched. The read by pid has its own message for that, under
// the same code 82.
TEST_F(WindowCapture, FocusedWindowOfAnApplicationThatIsGone) {
    LYError error;
    EXPECT_FALSE(onOperations([&] { return engine().focusedWindowForPID(999999, &error); }));
    EXPECT_EQ(error.code, 82);
    EXPECT_EQ(error.description, "目标应用暂不可用，请重新选取窗口。");
}
