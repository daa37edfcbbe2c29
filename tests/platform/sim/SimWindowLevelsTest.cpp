/*
 * Checks the stacking order of simulated windows: a window's level sets its band, and raising it
 * or activating its application moves it only within that band. The order is read from the desktop
 * and from the window server's lists, while accessibility tells which window has focus or lies
 * under a point. The last test puts canned lists in place of the server's live ones and checks
 * that the live ones return.
 */
#include "SimDesktopTest.h"

#include "platform/OwnWindows.h"
#include "platform/sim/SimWindowServer.h"

#include <QVariantMap>

namespace {

using SimWindowLevelsTest = SimDesktopTest;

// Keeps the order of the rows; a row without a number gives 0 instead of being dropped, so a
// comparison still shows it.
QList<quint32> rowNumbers(const QVariantList &rows) {
    QList<quint32> numbers;
    for (const QVariant &row : rows)
        numbers << row.toMap().value(LYWindowNumberKey).toUInt();
    return numbers;
}

TEST_F(SimWindowLevelsTest, RaisingNeverPassesAWindowOfAHigherLevel) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = app.addWindow({.title = "Inbox"});
    SimWindow &palette = app.addWindow({.title = "Palette", .layer = LYFloatingWindowLevel});
    SimWindow &draft = app.addWindow({.title = "Draft"});
    EXPECT_EQ(desktop().windowOrder(), (QList<quint32>{palette.number(), draft.number(), inbox.number()}));

    // Puts inbox ahead of draft; the accessibility raise then reverses the two, and activating the
    // application leaves them so. The palette's floating level keeps it in front throughout.
    inbox.raise();
    EXPECT_EQ(ax().performAction(draft.element(), "AXRaise"), LYAXErrorSuccess);
    app.activate();
    EXPECT_EQ(desktop().windowOrder(), (QList<quint32>{palette.number(), draft.number(), inbox.number()}));

    // A lower level puts the window in front of its new band.
    palette.setLevel(LYNormalWindowLevel);
    EXPECT_EQ(desktop().windowOrder().front(), palette.number());
    // Draft's new level is above the normal one, so it passes palette, which now leads only the
    // normal band.
    draft.setLevel(LYStatusWindowLevel);
    EXPECT_EQ(rowNumbers(windowServer().copyWindowList(LYWindowListScope::All, true)),
              (QList<quint32>{draft.number(), palette.number(), inbox.number()}));
}

// The Finder draws the desktop: while it runs, a desktop-level window lies
// behind everything on each display below its menu bar, out of the lists
// without desktop elements. It follows the displays, takes no focus when it
// opens, and goes with the Finder.
TEST_F(SimWindowLevelsTest, TheFinderKeepsADesktopBehindEveryWindowOfEachDisplay) {
    SimApplication &finder = desktop().launchApplication({"com.apple.finder", "Finder"});
    SimWindow &downloads = finder.addWindow({.title = "下载"});
    const auto desktops = [this] {
        QList<QRectF> frames;
        for (quint32 number : desktop().windowOrder())
            if (desktop().window(number)->level() == LYDesktopIconWindowLevel)
                frames << desktop().window(number)->frame();
        return frames;
    };
    EXPECT_EQ(desktops(), QList<QRectF>{QRectF(0, 25, 1512, 957)});
    EXPECT_EQ(desktop().windowOrder().front(), downloads.number());
    EXPECT_EQ(rowNumbers(windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true)),
              QList<quint32>{downloads.number()});

    // The height of 800 less 25 for the menu bar gives 775. Moving the display afterwards changes
    // only the x of its desktop, from 1512 to -1280.
    const quint32 side = desktop().addDisplay({.bounds = QRectF(1512, 0, 1280, 800)});
    EXPECT_EQ(desktops().size(), 2);
    EXPECT_TRUE(desktops().contains(QRectF(1512, 25, 1280, 775)));
    desktop().moveDisplay(side, QPointF(-1280, 0));
    EXPECT_TRUE(desktops().contains(QRectF(-1280, 25, 1280, 775)));
    // The second display's desktop window opened after downloads did, yet the focus must still be
    // on downloads.
    const LYAXValueResult focused = ax().copyAttributeValue(finder.element(), "AXFocusedWindow");
    EXPECT_EQ(focused.value.value<LYAXElement>(), downloads.element());
    desktop().removeDisplay(side);
    EXPECT_EQ(desktops(), QList<QRectF>{QRectF(0, 25, 1512, 957)});
    finder.quit();
    EXPECT_TRUE(desktops().isEmpty());
}

TEST_F(SimWindowLevelsTest, OwnPanelStaysAboveAndNeverTakesFocusOrAppearsToAccessibility) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = app.addWindow({.title = "Inbox"});
    OwnWindows &own = LYPlatform().ownWindows();
    const quint32 document = own.windowShown({.title = "岚页", .frame = QRectF(10, 10, 400, 300)});
    const quint32 panel = own.windowShown({.title = "应用条预览",
                                           .frame = QRectF(300, 300, 500, 120),
                                           .level = LYStatusWindowLevel,
                                           .panel = true,
                                           .titleBar = false});
    SimApplication &program = desktop().ownApplication();
    const LYAXElement programElement = program.element();

    inbox.raise();
    app.activate();
    // The panel's status level keeps it ahead of the raised inbox, while document, shown without a
    // level of its own, falls behind it.
    EXPECT_EQ(rowNumbers(windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true)),
              (QList<quint32>{panel, inbox.number(), document}));
    EXPECT_EQ(desktop().frontmostPID(), app.pid());
    EXPECT_EQ(ax().copyAttributeValue(programElement, "AXFocusedWindow").value.value<LYAXElement>().object(),
              document);
    const QVariantList windows = ax().copyAttributeValue(programElement, "AXWindows").value.toList();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].value<LYAXElement>().object(), document);

    // Inbox now covers x 250 to 1050 and y 250 to 850, and the panel x 300 to 800 and y 300 to
    // 420. The point (400, 350) lies in both but below document, which ends at y 310, so a hit on
    // the program can only be the panel.
    inbox.setFrame(QRectF(250, 250, 800, 600));
    EXPECT_EQ(ax().elementAtPosition(ax().systemWideElement(), 400, 350).element.pid(), program.pid());

    // The registry keeps what changes while the panel is shown.
    own.windowChanged(panel, {.title = "预览",
                              .level = LYFloatingWindowLevel,
                              .alpha = 0.5,
                              .panel = true,
                              .titleBar = false,
                              .collectionBehavior = LYWindowCollectionIgnoresCycle,
                              .ignoresMouseEvents = true});
    // Here value(0) turns an empty answer into an empty map, so a lost panel fails the checks
    // below instead of reading past the end of the list.
    const QVariantMap row = windowServer().copyWindowInfo({panel}).value(0).toMap();
    EXPECT_EQ(row.value(LYWindowLayerKey).toInt(), LYFloatingWindowLevel);
    EXPECT_EQ(row.value(LYWindowAlphaKey).toDouble(), 0.5);
    EXPECT_EQ(row.value(LYWindowNameKey).toString(), "预览");
    EXPECT_EQ(own.windows().last().collectionBehavior, LYWindowCollectionIgnoresCycle);
    // Click-through: a hit test passes to the window below.
    EXPECT_EQ(ax().elementAtPosition(ax().systemWideElement(), 400, 350).element.pid(), app.pid());
}

// Canned lists stand in for the live ones, one per call of their scope.
TEST_F(SimWindowLevelsTest, CannedListsAnswerTheNextCallsOfTheirScope) {
    SimApplication &app = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = app.addWindow({.title = "Inbox"});
    const QVariantList stale{QVariantMap{{LYWindowNumberKey, true}}};
    desktop().windowServer().answerNextList(LYWindowListScope::All, stale);
    // Queued behind the stale list; an empty list counts as an answer of its own, not as nothing
    // queued.
    desktop().windowServer().answerNextList(LYWindowListScope::All, {});
    EXPECT_EQ(rowNumbers(windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true)),
              QList<quint32>{inbox.number()});
    // The call for the other scope has left both canned lists waiting. These two calls differ in
    // their second argument and still take the lists in order, so only the scope matters.
    EXPECT_EQ(windowServer().copyWindowList(LYWindowListScope::All, false), stale);
    EXPECT_TRUE(windowServer().copyWindowList(LYWindowListScope::All, true).isEmpty());
    // With both canned lists used up, the live one answers again.
    EXPECT_EQ(rowNumbers(windowServer().copyWindowList(LYWindowListScope::All, true)),
              QList<quint32>{inbox.number()});
    EXPECT_EQ(windowServer().cursorWindowLevel(), LYCursorWindowLevel);
}

} // namespace
