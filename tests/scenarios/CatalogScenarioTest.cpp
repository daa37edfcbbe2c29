/*
 * Runs the whole program on a simulated desktop beside one other application and looks at both
 * through a window catalog. The catalog answers through callbacks: a test asks, lets the named
 * work queues and the main loop run, and only then reads what the callback stored. The first test
 * compares the window server's rows with the catalog's list while the app bar is up; the second
 * takes the listed items on through thumbnails, activation and quitting.
 */
#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcher.h"
#include "catalog/LYWindowCatalog.h"
#include "catalog/LYWindowRows.h"
#include "platform/Accessibility.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// The running program's own windows on the simulated desktop, as a window
// catalog sees them: its workspace window is a window of its own, the app
// bar's panel floats above everything at the status level without taking
// focus and is never listed.
class CatalogScenarioTest : public DelegateScenarioFixture {
  protected:
    CatalogScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        mail.addWindow({.title = "Inbox", .frame = QRectF(300, 200, 900, 600)});
        delegate_.applicationDidFinishLaunching();
        dispatch().advance(1);
    }

    // Member initializers run before the constructor's body, so Mail is launched before the
    // display is added; its window follows the display, and both are there before the delegate
    // starts.
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    QYAppDelegate delegate_;
};

TEST_F(CatalogScenarioTest, AppBarPanelFloatsAboveAnActivatedApplicationAndOnlyTheWorkspaceIsListed) {
    QMainWindow *workspace = delegate_.workspace()->workspace().window();
    ASSERT_TRUE(workspace->isVisible());
    events.inject(SimFlagsChanged(LYEventFlagControl | LYEventFlagOption));
    dispatch().advance(0.5);
    LYAppBar &appBar = delegate_.switcher()->appBar();
    ASSERT_TRUE(appBar.panelVisible());

    mail.activate();
    const QVariantList rows = LYWindowServerRows();
    // Rows run from front to back: the app bar's panel, Mail's window, then the workspace window,
    // which activating Mail left behind.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value(LYWindowLayerKey).toInt(), LYStatusWindowLevel);
    EXPECT_EQ(rows[1].toMap().value(LYWindowNameKey).toString(), "Inbox");
    EXPECT_EQ(desktop().frontmostPID(), mail.pid());
    const LYAXValueResult focused = LYPlatform().accessibility().copyAttributeValue(
        desktop().ownApplication().element(), "AXFocusedWindow");
    EXPECT_EQ(quint32(focused.value.value<LYAXElement>().object()), QYOwnWindowNumber(workspace));

    LYWindowCatalog catalog;
    QStringList listed;
    // Titles are appended on every call, so a list delivered twice would show as duplicates in the
    // comparison below.
    catalog.scanAllSpaces(true, {}, [&](const LYWindowItems &items, const std::optional<LYError> &error) {
        EXPECT_FALSE(error);
        for (const LYWindowItemRef &item : items)
            listed << item->appName + ": " + item->title;
    });
    dispatch().drain("local.lanye.window-catalog.ax");
    dispatch().runUntilIdle();
    EXPECT_EQ(listed, (QStringList{"Mail: Inbox", "岚页: " + workspace->windowTitle()}));
    events.inject(SimFlagsChanged(0));
}

// A window feature's road through the running program: list the windows,
// show their pictures, bring Mail's window forward, come back to the
// program's own window, and quit the program from it, which goes the
// delegate's own way out.
TEST_F(CatalogScenarioTest, PicturesActivationsAndQuitThroughTheRunningProgram) {
    QMainWindow *workspace = delegate_.workspace()->workspace().window();
    int quits = 0;
    delegate_.quitApplication = [&] { ++quits; };
    LYWindowCatalog catalog;
    // The sum, unlike ||, runs all three on every pass, and the loop ends only after a whole pass
    // found nothing to do, since work on one queue may post more to another.
    const auto settle = [this] {
        while (dispatch().drain("local.lanye.window-catalog.ax") +
               dispatch().drain(SimScreenCapture::QueueLabel) + dispatch().runUntilIdle())
            ;
    };
    LYWindowItems items;
    catalog.scanAllSpaces(true, {}, [&](const LYWindowItems &listed, const auto &) { items = listed; });
    settle();
    ASSERT_EQ(items.size(), 2);
    const LYWindowItemRef inbox = items[0]->title == "Inbox" ? items[0] : items[1];
    const LYWindowItemRef own = items[0] == inbox ? items[1] : items[0];

    LYWindowCatalog::Thumbnails pictures;
    catalog.prepareThumbnailsForItems(items, QSizeF(320, 200), [&](const auto &done) { pictures = done; });
    settle();
    ASSERT_EQ(pictures.size(), 2);
    // Inbox is 900 by 600 and has to fit into 320 by 200: the height sets the smaller scale, 200 /
    // 600 = 1/3, which gives 300 by 200.
    EXPECT_EQ(pictures.value(inbox->key).size(), QSize(300, 200));

    // Starts as an error, so that the check below also fails when the callback never runs.
    std::optional<LYError> result = LYError{};
    catalog.activateItem(inbox, [&](const std::optional<LYError> &error) { result = error; });
    settle();
    EXPECT_FALSE(result);
    EXPECT_EQ(desktop().frontmostPID(), mail.pid());

    result = LYError{};
    catalog.activateItem(own, [&](const std::optional<LYError> &error) { result = error; });
    QApplication::setActiveWindow(workspace); // the window system answers
    dispatch().advance(0.05);
    EXPECT_FALSE(result);
    EXPECT_EQ(desktop().frontmostPID(), LYPlatform().workspace().processIdentifier());

    // The result is already empty from the step before, so the check after this only rules out a
    // reported error; the quit itself shows in the counter, which moves once the main loop runs.
    catalog.performAction("quitApp", own, [&](const std::optional<LYError> &error) { result = error; });
    EXPECT_FALSE(result);
    EXPECT_EQ(quits, 0);
    dispatch().runUntilIdle();
    EXPECT_EQ(quits, 1);
    QApplication::setActiveWindow(nullptr);
}

} // namespace
