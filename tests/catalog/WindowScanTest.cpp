/*
 * Runs the window catalog against a simulated desktop and checks which windows a scan lists, in
 * what order, under which keys and with what error. scan() gives a finished result. start()
 * returns a record that is filled in later, so a test can run the scan queue, then main, and act
 * in between. Each test keeps one catalog for all its scans, so what an earlier scan saw can
 * decide what a later one lists. Most expected lists follow from the order in which windows were
 * opened, the newest in front.
 */
#include "catalog/CatalogFixture.h"
#include "catalog/LYIdentityBuckets.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowRows.h"
#include "platform/Accessibility.h"
#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimSpaces.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <functional>

namespace {

// Two displays side by side, each with two Spaces; the first of each is
// current. Mail, Notes and Safari have seven windows each, spread over the
// four Spaces, two of them minimized; then Mail's second window is raised.
// Front to back: m2, s7..s1, n7..n1, m7, m6, m5, m4, m3, m1.
class WindowScanTest : public CatalogFixture {
  protected:
    // The member initializers have already launched the three applications when this body adds the
    // displays. The right display starts at x = 1512, where the left one ends.
    WindowScanTest() {
        left = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        right = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
        leftOther = spaces().addSpace(left);
        rightOther = spaces().addSpace(right);
        leftCurrent = spaces().current(left);
        rightCurrent = spaces().current(right);
    }

    SimSpaces &spaces() { return desktop().spaces(); }

    // One window in a Space; each gets a frame of its own within its display.
    SimWindow &open(SimApplication &app, const QString &title, quint64 space, bool minimized = false) {
        // The Space decides which display the frame lies on, so frame and Space agree: x starts at
        // 40 on the left display and at 1512 + 40 = 1552 on the right one.
        const bool onLeft = spaces().displayOf(space) == left;
        const QPointF origin(onLeft ? 40 : 1552, 40);
        // Each window is shifted by 7 and 5 from the one opened before it. The 21st, with opened
        // at 20, sits 140 further right and 100 lower than the first would on the same display.
        SimWindow &window = app.addWindow(
            {.title = title, .frame = QRectF(origin + QPointF(opened * 7, opened * 5), QSizeF(700, 500))});
        ++opened;
        spaces().moveWindow(window.number(), space);
        window.setMinimized(minimized);
        return window;
    }

    // Fills the windows map as well, which open() alone does not do. Tests that look a window up
    // by title must call this first.
    void openTheWorld() {
        const quint64 L1 = leftCurrent, L2 = leftOther, R1 = rightCurrent, R2 = rightOther;
        struct Spec {
            const char *title;
            quint64 space;
            bool minimized;
        };
        // A vector of pairs and not a map, because the order matters: windows open in this order,
        // each in front of the last, and the expected lists are read off it backwards.
        const std::vector<std::pair<SimApplication *, std::vector<Spec>>> world{
            {&mail,
             {{"m1", L1, false},
              {"m2", R1, false},
              {"m3", L2, false},
              {"m4", R2, false},
              {"m5", L1, true},
              {"m6", L2, false},
              {"m7", R1, false}}},
            {&notes,
             {{"n1", L1, false},
              {"n2", L1, false},
              {"n3", L2, false},
              {"n4", R1, false},
              {"n5", R2, false},
              {"n6", R2, false},
              {"n7", L2, true}}},
            {&safari,
             {{"s1", L1, false},
              {"s2", R1, false},
              {"s3", R1, false},
              {"s4", L2, false},
              {"s5", R2, false},
              {"s6", L1, false},
              {"s7", L2, false}}},
        };
        for (const auto &[app, specs] : world)
            for (const Spec &spec : specs)
                windows[spec.title] = &open(*app, spec.title, spec.space, spec.minimized);
        // m2 lies in the right display's current Space, so it also leads the lists of the current
        // Spaces.
        windows["m2"]->raise();
    }

    quint32 left = 0, right = 0;
    quint64 leftCurrent = 0, leftOther = 0, rightCurrent = 0, rightOther = 0;
    // Counts on across applications and Spaces and is not reset within a test, which keeps the
    // frames apart.
    int opened = 0;
    // Members are initialized in the order of declaration, so Mail, Notes and Safari launch in
    // this order, ahead of what a test launches itself. The tests of the deadline and the limits
    // rely on it.
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimApplication &safari =
        desktop().launchApplication({.bundleID = "com.example.Safari", .name = "Safari"});
    // Looking up a title that was not opened adds a null pointer under it, so a misspelt title
    // shows up as a crash and not as a failed check.
    std::map<QString, SimWindow *> windows;
    LYWindowCatalog catalog;
};

TEST_F(WindowScanTest, AllSpacesAndCurrentSpaceListsComeFrontToBack) {
    openTheWorld();

    const Scan all = scan(catalog, true);
    EXPECT_EQ(all.completions, 1);
    EXPECT_FALSE(all.error);
    EXPECT_EQ(titles(all.items),
              QString("m2 s7 s6 s5 s4 s3 s2 s1 n7 n6 n5 n4 n3 n2 n1 m7 m6 m5 m4 m3 m1").split(' '));
    // This list leaves no window out, so the front order equals the index. A list with gaps can
    // promise no more than rising numbers, as in the deadline test.
    for (qsizetype i = 0; i < all.items.size(); ++i) {
        const LYWindowItem &item = *all.items[i];
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_EQ(item.windowID, windows[item.title]->number());
        EXPECT_EQ(item.frontOrder, i);
        EXPECT_TRUE(item.captureAllowed);
        EXPECT_FALSE(item.icon.isNull());
        EXPECT_EQ(item.frame, windows[item.title]->frame());
    }

    // The current Space: on-screen windows; minimized ones never seen on
    // screen here are left out and counted.
    const Scan current = scan(catalog, false);
    // Ten windows lie unminimized in the two current Spaces. The two counted below are m5 and n7.
    // m5 does belong to the left display's current Space, but it was minimized before any scan saw
    // it on screen.
    EXPECT_EQ(titles(current.items), QString("m2 s6 s3 s2 s1 n4 n2 n1 m7 m1").split(' '));
    ASSERT_TRUE(current.error);
    EXPECT_EQ(current.error->code, LYWindowErrorUnplaced);
    EXPECT_EQ(current.error->description, "有 2 个最小化或隐藏窗口无法确认桌面归属；可在“所有空间”中查看。");

    // Seen on screen here, then minimized or hidden: still listed.
    windows["s6"]->setMinimized(true);
    // Hiding Notes raises the count from two to five: n3, n5 and n6, in Spaces not seen so far,
    // join m5 and n7. n1, n2 and n4 were listed by the scan before and keep their places.
    notes.hide();
    const Scan again = scan(catalog, false);
    EXPECT_EQ(titles(again.items), QString("m2 s6 s3 s2 s1 n4 n2 n1 m7 m1").split(' '));
    EXPECT_TRUE(again.items[1]->minimized);
    EXPECT_TRUE(again.items[5]->hidden);
    EXPECT_EQ(again.error->description, "有 5 个最小化或隐藏窗口无法确认桌面归属；可在“所有空间”中查看。");
    EXPECT_EQ(keys(again.items).mid(0, 2), keys(current.items).mid(0, 2)); // the same windows, the same keys

    // Another Space: what was seen in the old one no longer counts, and the
    // hidden Notes, with no window on screen and none remembered here, is
    // not even read.
    spaces().switchTo(leftOther);
    // Lets the notice of the switch reach the catalog. Until then it could still hold the old
    // Space's windows for seen here.
    dispatch().runUntilIdle();
    const Scan switched = scan(catalog, false);
    // The right display keeps its Space, so m2, s3, s2 and m7 stay, while s7, s4, m6 and m3 come
    // from the left display's other one. The count is m5 and s6: s6 has lost its remembered place,
    // and the unread Notes adds nothing.
    EXPECT_EQ(titles(switched.items), QString("m2 s7 s4 s3 s2 m7 m6 m3").split(' '));
    EXPECT_EQ(switched.error->description, "有 2 个最小化或隐藏窗口无法确认桌面归属；可在“所有空间”中查看。");
}

TEST_F(WindowScanTest, HungApplicationRunsIntoTheDeadlineAndStillGivesASortedList) {
    // Launched after Mail and before After, so the slow application uses up the time between them.
    // The window of After is opened last and is in front, yet goes unread: the scan does not read
    // from front to back.
    SimApplication &slow = desktop().launchApplication({.bundleID = "com.example.Slow", .name = "Slow"});
    SimApplication &after = desktop().launchApplication({.bundleID = "com.example.After", .name = "After"});
    open(mail, "first", leftCurrent);
    for (int i = 0; i < 100; ++i)
        open(slow, QString("slow %1").arg(i), leftCurrent);
    open(after, "never read", leftCurrent);
    slow.setLatency(0.07); // every call just inside the 0.08 s time-out

    const double started = LYUptime();
    const auto running = start(catalog, true);
    // Runs the scan's own queue alone, so the time measured is the scan's and not that of handing
    // over the answer.
    dispatch().drain(QueueLabel);
    const double spent = LYUptime() - started;
    dispatch().runUntilIdle();

    // The deadline is 6 s. A call begun just before it may still take its 0.07 s, which ends the
    // scan by about 6.07.
    EXPECT_GT(spent, 6.0);
    EXPECT_LT(spent, 6.1);
    ASSERT_EQ(running->completions, 1);
    EXPECT_EQ(running->error->code, LYWindowErrorIncomplete);
    EXPECT_EQ(running->error->description, "窗口扫描达到时间或数量上限，当前结果可能不完整。");
    const QStringList listed = titles(running->items);
    EXPECT_TRUE(listed.contains("first"));
    EXPECT_FALSE(listed.contains("never read"));
    // 6 / 0.07 gives some 85 calls, about one for each window, hence the bounds of 80 and 90.
    EXPECT_GT(listed.size(), 80);
    EXPECT_LT(listed.size(), 90);
    for (qsizetype i = 1; i < running->items.size(); ++i)
        EXPECT_LT(running->items[i - 1]->frontOrder, running->items[i]->frontOrder);
}

TEST_F(WindowScanTest, SupersededScansNeverAnswer) {
    openTheWorld();
    struct Case {
        const char *name;
        std::function<void()> event;
    };
    // The cases share one world and run in order, so the Space switched to in the second is still
    // current in the last two.
    const std::vector<Case> cases{
        {"a newer scan", [this] { start(catalog, true); }},
        {"a Space switch", [this] { spaces().switchTo(leftOther); }},
        {"a window entering full screen", [this] { windows["m1"]->setFullScreen(true); }},
        {"cancel", [this] { catalog.cancel(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // start() does not wait, so the event below comes before the scan has answered.
        const auto older = start(catalog, false);
        c.event();
        dispatch().runUntilIdle(); // the Space notice reaches the catalog
        finish();
        EXPECT_EQ(older->completions, 0);
    }
    // Superseded while its answer waits for main.
    const auto older = start(catalog, true);
    // The scan is done and its answer is queued for main. Cancelling now must still hold it back,
    // so a check made while scanning would not be enough.
    dispatch().drain(QueueLabel);
    catalog.cancel();
    dispatch().runUntilIdle();
    EXPECT_EQ(older->completions, 0);
}

TEST_F(WindowScanTest, WithoutTrustTheAnswerComesAtOnceWithError1) {
    openTheWorld();
    desktop().setAccessibilityTrusted(false);
    const auto answer = start(catalog, true);
    // No queue has been run since start(), so the answer came within the call itself. The empty
    // scan queue below shows that no scan was left behind.
    ASSERT_EQ(answer->completions, 1);
    EXPECT_TRUE(answer->items.isEmpty());
    EXPECT_EQ(answer->error->code, LYWindowErrorNoAccessibility);
    EXPECT_EQ(answer->error->description, "需要辅助功能权限才能读取并选择具体窗口。");
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 0);
}

TEST_F(WindowScanTest, OwnLevel25PanelStaysAboveARaisedWindowAndIsNeverListedOrFocused) {
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    document->setWindowTitle("岚页");
    document->setGeometry(100, 100, 600, 400);
    document->show();
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    // The level and not the order of raising keeps the panel on top: Inbox is raised after it and
    // still comes second in the rows.
    QYSetWindowLevel(panel.get(), LYStatusWindowLevel);
    panel->setGeometry(200, 600, 500, 120);
    panel->show();
    SimWindow &inbox = open(mail, "Inbox", leftCurrent);
    inbox.raise();
    mail.activate();

    const QVariantList rows = LYWindowServerRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value(LYWindowNumberKey).toUInt(), QYOwnWindowNumber(panel.get()));
    EXPECT_EQ(rows[0].toMap().value(LYWindowLayerKey).toInt(), 25);
    EXPECT_EQ(desktop().frontmostPID(), mail.pid());
    // The program's focused window is the document, although the panel was shown later and lies
    // above it.
    const LYAXValueResult focused = LYPlatform().accessibility().copyAttributeValue(
        desktop().ownApplication().element(), "AXFocusedWindow");
    EXPECT_EQ(focused.value.value<LYAXElement>().object(), QYOwnWindowNumber(document.get()));

    const Scan all = scan(catalog, true);
    ASSERT_EQ(titles(all.items), (QStringList{"Inbox", "岚页"}));
    // Refers into all.items, so all has to outlive the checks below, including those made after
    // further scans.
    const LYWindowItem &own = *all.items[1];
    EXPECT_EQ(own.localWindow, document.get());
    EXPECT_EQ(own.windowID, QYOwnWindowNumber(document.get()));
    EXPECT_EQ(own.bundleID, "local.lanye.mac");
    // The key is made from process, launch time and window number, none of which a rescan changes.
    EXPECT_EQ(own.key, LYLocalWindowKey(own.pid, own.launchTime, own.windowID));
    EXPECT_TRUE(own.axElement.isNull());
    // The same window keeps its key; a window that ignores cycling is left out.
    EXPECT_EQ(scan(catalog, true).items[1]->key, own.key);
    QYSetCollectionBehavior(document.get(), LYWindowCollectionIgnoresCycle);
    EXPECT_EQ(titles(scan(catalog, true).items), QStringList{"Inbox"});
}

TEST_F(WindowScanTest, FilteredScansKeepTheOtherApplicationsIdentities) {
    openTheWorld();
    // The Notes scan falls between two Mail scans and the other way round. If a filtered scan
    // dropped the identities it did not meet, the second reading would give new keys.
    const QStringList mailKeys = keys(scan(catalog, true, "com.example.Mail").items);
    const QStringList notesKeys = keys(scan(catalog, true, "com.example.Notes").items);
    EXPECT_EQ(mailKeys.size(), 7);
    EXPECT_EQ(keys(scan(catalog, true, "com.example.Mail").items), mailKeys);
    EXPECT_EQ(keys(scan(catalog, true, "com.example.Notes").items), notesKeys);

    // A failed read keeps what was remembered, unless the scan is full.
    struct Case {
        const char *name;
        bool allSpaces;
        QString application;
        bool keptKeys;
    };
    for (const Case &c : {Case{"current Space", false, {}, true},
                          Case{"filtered", true, "com.example.Mail", true}, Case{"full", true, {}, false}}) {
        SCOPED_TRACE(c.name);
        // Read afresh in each round, since a failed full scan leaves Mail with new keys.
        const QStringList before = keys(scan(catalog, true, "com.example.Mail").items);
        mail.setAttributeError("AXWindows", LYAXErrorCannotComplete);
        const Scan failed = scan(catalog, c.allSpaces, c.application);
        EXPECT_EQ(failed.error->code, LYWindowErrorIncomplete);
        mail.setAttributeError("AXWindows", 0);
        // Compares both ways: for the full scan the keys have to differ, so keeping them there
        // would fail as well.
        EXPECT_EQ(keys(scan(catalog, true, "com.example.Mail").items) == before, c.keptKeys);
    }
}

TEST_F(WindowScanTest, OnlyRegularAndAccessoryApplicationsWithAcceptedWindowsAreRead) {
    SimApplication &menuBar = desktop().launchApplication(
        {.bundleID = "com.example.Menu", .name = "Menu", .activationPolicy = LYActivationPolicy::Accessory});
    SimApplication &daemon =
        desktop().launchApplication({.bundleID = "com.example.Daemon",
                                     .name = "Daemon",
                                     .activationPolicy = LYActivationPolicy::Prohibited});
    // The Dock and the nameless bundle below launch with the same default policy as Mail. What
    // keeps them out is the bundle ID, one excluded and one absent.
    SimApplication &dock = desktop().launchApplication({.bundleID = "com.apple.dock", .name = "Dock"});
    SimApplication &anonymous = desktop().launchApplication({.name = "Anonymous"});
    desktop().launchApplication({"com.apple.finder", "Finder"}); // its desktop is no window to list
    open(menuBar, "accessory", leftCurrent);
    open(daemon, "background", leftCurrent);
    open(dock, "dock", leftCurrent);
    open(anonymous, "no bundle", leftCurrent);
    struct Window {
        const char *title;
        const char *role, *subrole;
    };
    // Accepted are windows of role AXWindow whose subrole is standard, dialog or empty. The last
    // three fail, two by subrole and the sheet by role. They are added without open(), which sets
    // no role.
    for (const Window &w :
         {Window{"standard", "AXWindow", "AXStandardWindow"}, Window{"dialog", "AXWindow", "AXDialog"},
          Window{"no subrole", "AXWindow", ""}, Window{"palette", "AXWindow", "AXFloatingWindow"},
          Window{"system dialog", "AXWindow", "AXSystemDialog"}, Window{"sheet", "AXSheet", ""}})
        mail.addWindow(
            {.title = w.title, .frame = QRectF(300, 300, 400, 300), .role = w.role, .subrole = w.subrole});

    // Split at commas because "no subrole" holds a space.
    EXPECT_EQ(titles(scan(catalog, true).items), QString("no subrole,dialog,standard,accessory").split(','));
    // Applications that do not implement the multiple read are read one attribute at a time.
    mail.setMultipleReadSupported(false);
    EXPECT_EQ(titles(scan(catalog, true).items), QString("no subrole,dialog,standard,accessory").split(','));
}

TEST_F(WindowScanTest, LimitsMakeTheScanIncompleteButKeepWhatWasRead) {
    const auto incomplete = [this](const Scan &result) {
        return result.error && result.error->code == LYWindowErrorIncomplete;
    };
    open(mail, "mail", leftCurrent);
    open(notes, "note", leftCurrent);
    SimWindow &stuck = open(mail, "stuck", leftCurrent);
    // The delay belongs to this one window, so the scan loses it and still lists its neighbour
    // from the same application.
    stuck.setLatency(0.2); // past the 0.08 s time-out
    Scan result = scan(catalog, true);
    EXPECT_TRUE(incomplete(result));
    EXPECT_EQ(titles(result.items), (QStringList{"note", "mail"}));
    // Closed so that the next scans are incomplete because of their own limit and not because of
    // this time-out.
    stuck.close();

    // The 129th eligible application is not read.
    std::vector<SimApplication *> many;
    // Mail, Notes and Safari come first and count too, Safari even without a window: 3 + 126 =
    // 129. So app 124 is the 128th and is read, and app 125 is the one too many.
    for (int i = 0; i < 126; ++i) {
        many.push_back(
            &desktop().launchApplication({.bundleID = QString("com.example.app%1").arg(i), .name = "App"}));
        open(*many.back(), QString("app %1").arg(i), leftCurrent);
    }
    result = scan(catalog, true);
    EXPECT_TRUE(incomplete(result));
    EXPECT_TRUE(titles(result.items).contains("app 124"));
    EXPECT_FALSE(titles(result.items).contains("app 125"));
    // With these still running, the limit on applications would be met again and hide the one on
    // records.
    for (SimApplication *app : many)
        app->quit();

    // At most 600 records.
    SimApplication &busy = desktop().launchApplication({.bundleID = "com.example.Busy", .name = "Busy"});
    // Together with mail and note, 603 windows are open. Mail's is the rearmost but is kept,
    // because the records fill up in the order of reading and not from the front.
    for (int i = 0; i < 601; ++i)
        open(busy, QString("busy %1").arg(i), leftCurrent);
    result = scan(catalog, true);
    EXPECT_TRUE(incomplete(result));
    EXPECT_EQ(result.items.size(), 600);
    EXPECT_TRUE(titles(result.items).contains("mail"));

    busy.quit();
    // Reaching a limit marks that one scan: the same catalog gives a complete answer once the load
    // is gone.
    EXPECT_FALSE(scan(catalog, true).error);
}

} // namespace
