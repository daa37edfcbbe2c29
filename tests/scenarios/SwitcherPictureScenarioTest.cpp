/*
 * Opens the window switcher over a simulated desktop and saves what the user would see as a
 * picture. The fixture stores settings, builds the desktop from JSON, launches the program and
 * brings one window to the front, in that order. The test then injects key events, runs the queues
 * by hand with settle(), checks the first page and paints desktop and panel into one image.
 * Command stays down until the image is saved, because letting it go closes the panel.
 */
#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYPaths.h"
#include "desktop/SimDesktopViewer.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "preview/LYPreviewPanel.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QJsonDocument>
#include <QMainWindow>
#include <QPainter>

namespace {

// The switcher open over eight windows of four applications on a display
// narrow enough for two cards a row, so that they take two pages; two of the
// windows may not be captured. The picture is the simulated desktop as the
// desktop viewer draws it with the program's real panel over it, where the
// panel is: something to look at (it goes to the grab folder).
class SwitcherPictureScenarioTest : public DelegateScenarioFixture {
  protected:
    SwitcherPictureScenarioTest() {
        // Stored before applicationDidFinishLaunching below, so the program already finds the
        // switcher enabled and dark when it launches.
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        settings["dark"] = true;
        LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(settings).toJson());
        QString message;
        const std::optional<SimWorld> world = SimWorldFile::read(R"({
            "displays": [{"name": "Studio", "frame": [0, 0, 660, 900]}],
            "applications": [
                {"bundleID": "com.example.notes", "name": "备忘录", "color": "#ECBE3C", "windows": [
                    {"title": "购物清单", "frame": [20, 60, 420, 300]},
                    {"title": "读书笔记", "frame": [200, 420, 400, 300]}]},
                {"bundleID": "com.example.terminal", "name": "终端", "color": "#3C3C42", "windows": [
                    {"title": "bash — 80×24", "frame": [240, 80, 400, 260]},
                    {"title": "ssh server", "frame": [30, 520, 380, 240]}]},
                {"bundleID": "com.example.browser", "name": "浏览器", "color": "#468CE6", "windows": [
                    {"title": "岚页 — 文档", "frame": [60, 300, 520, 360]},
                    {"title": "新标签页", "frame": [120, 140, 480, 320]}]},
                {"bundleID": "com.example.mail", "name": "邮件", "color": "#5AAA6E", "windows": [
                    {"title": "收件箱", "frame": [10, 200, 500, 340], "focused": true},
                    {"title": "草稿", "frame": [300, 600, 340, 220]}]}
            ]})",
                                                                 "switcher.json", &message);
        EXPECT_TRUE(world) << message.toStdString();
        world->build(desktop());
        delegate.applicationDidFinishLaunching();
        delegate.workspace()->workspace().window()->hide(); // the first launch's window
        for (quint32 number : desktop().windowOrder()) {
            // A number without a look is passed over. The titles compared here must match those in
            // the JSON above, or no window loses its sharing state and the placeholder check in
            // the test fails.
            const std::optional<SimWindowLook> look = desktop().windowLook(number);
            SimWindow *window = desktop().window(number);
            if (look && (look->title == "读书笔记" || look->title == "ssh server"))
                window->setSharingState(0); // never in pictures
            if (look && look->title == "收件箱") {
                SimApplication *mail = desktop().application(window->pid());
                mail->activate();
                mail->focus(*window);
                window->raise();
            }
        }
        // The first settle() runs what the launch and the focus change queued. Moving the clock
        // then lets timed work fall due, and the second settle() runs that.
        settle();
        dispatch().advance(1);
        settle();
    }
    // The body runs while delegate is still alive, since members are destroyed after it.
    ~SwitcherPictureScenarioTest() override { delegate.applicationWillTerminate(); }

    void settle() {
        // The results are added rather than joined with ||, so every pass drains all four queues.
        // Work on one queue may post to another, hence the loop ends only after a pass in which
        // none had anything to do.
        while (dispatch().drain(SimScreenCapture::QueueLabel) +
               dispatch().drain("local.lanye.window-catalog.ax") +
               dispatch().drain("local.lanye.window-focus-history") + dispatch().runUntilIdle())
            ;
    }

    QYAppDelegate delegate;
};

TEST_F(SwitcherPictureScenarioTest, TheSwitcherOpenOverEightWindows) {
    // The modifier change comes before the key, as from a real keyboard, and no release of Command
    // follows yet.
    events.inject(SimFlagsChanged(LYEventFlagCommand));
    events.inject(SimKeyDown(48, LYEventFlagCommand));
    events.inject(SimKeyUp(48, LYEventFlagCommand));
    settle();
    auto &panel = static_cast<LYSwitcherPanel &>(delegate.windowSwitcher()->presenter());
    ASSERT_TRUE(panel.onScreen());
    const LYWindowItems &items = delegate.windowSwitcher()->items();
    // Two cards a row in three rows make 6, so the eight windows split into 6 and 2.
    EXPECT_EQ(panel.picker()->windowPickerLayout().pageSize, 6);
    EXPECT_GT(items.size(), 6) << "two pages";
    EXPECT_EQ(delegate.windowSwitcher()->selected(), 1) << "the window used before the one in front";
    // A missing thumbnail alone could mean a picture still on its way, so the unavailable mark is
    // required too. Only the first six items are looked at, and one of the two protected windows
    // may be on the second page, so one placeholder is enough.
    int placeholders = 0;
    for (qsizetype i = 0; i < 6; ++i)
        placeholders += items[i]->thumbnail.isNull() && items[i]->thumbnailUnavailable;
    EXPECT_GE(placeholders, 1);

    // The image has the size of the display, whose origin is 0, 0. Desktop coordinates are
    // therefore pixel coordinates, and the panel's position needs no conversion.
    QImage picture(660, 900, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    SimDesktopViewer::paintWorld(painter, SimWorldState::read(desktop()));
    painter.drawPixmap(panel.panel()->geometry().topLeft(), panel.panel()->grab());
    // Painting ends before the image is saved.
    painter.end();
    EXPECT_TRUE(picture.save(LYGrabFolder(home()) + "/switcher-open-8.png"));

    events.inject(SimFlagsChanged(0));
    settle();
    EXPECT_FALSE(panel.onScreen());
}

} // namespace
