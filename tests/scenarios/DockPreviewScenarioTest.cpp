#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockPreview.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktopViewer.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldState.h"
#include "preview/LYPreviewPanel.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>

namespace {

constexpr quint16 Tab = 48;
constexpr double Step = 0.05;

void writeSettings(const QString &path, QJsonObject settings) {
    settings["enabled"] = true;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(settings).toJson());
}

// The pointer over the simulated bottom Dock, through the running program:
// the user's moves go into the event stream, the Dock preview's observer
// probes the Dock process's Accessibility elements on its queue, and the
// preview opens, holds, switches and closes on the virtual clock. Notes has
// three windows, Mail two; both are kept in the Dock.
class DockPreviewScenarioTest : public DelegateScenarioFixture {
  protected:
    DockPreviewScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .reserved = SimDock::reservedMargins(SimDockOrientation::Bottom)});
        notes.addWindow({.title = "会议记录", .frame = QRectF(80, 80, 640, 420)});
        notes.addWindow({.title = "购物清单", .frame = QRectF(420, 160, 520, 380)});
        notes.addWindow({.title = "读书笔记", .frame = QRectF(760, 120, 600, 460)});
        mail.addWindow({.title = "收件箱", .frame = QRectF(120, 300, 700, 450)});
        mail.addWindow({.title = "草稿", .frame = QRectF(600, 260, 500, 360)});
        desktop().dock().show(SimDockOrientation::Bottom, {{.bundleID = "com.example.Notes", .name = "Notes"},
                                                           {.bundleID = "com.example.Mail", .name = "Mail"}});
        writeSettings(LYDataFile(LYDockPreviewFileName), DPDefaultSettings());
        writeSettings(LYDataFile(LYWindowSwitcherFileName), WSDefaultSettings());
        events.setPointerLocation(QPointF(700, 300));
        delegate_.applicationDidFinishLaunching();
        settle();
    }
    ~DockPreviewScenarioTest() override {
        events.inject(SimFlagsChanged(0));
        delegate_.applicationWillTerminate();
    }

    // The observer's answers are accepted before the catalog's queue runs, so
    // its waits (virtual time) do not age them.
    void settle() {
        for (;;) {
            int ran = dispatch().drain("local.lanye.dock-observer.ax");
            ran += dispatch().runUntilIdle();
            ran += dispatch().drain("local.lanye.window-catalog.ax");
            ran += dispatch().drain(SimScreenCapture::QueueLabel);
            ran += dispatch().drain("local.lanye.window-focus-history");
            ran += dispatch().runUntilIdle();
            if (ran == 0)
                return;
        }
    }
    QRectF icon(const QString &bundleID) {
        for (const SimDock::Item &item : desktop().dock().items())
            if (item.bundleID == bundleID)
                return item.frame;
        return {};
    }
    // The pointer moves to the point and rests there for the time, on the virtual clock.
    void moveTo(const QPointF &point, double rest = 0) {
        events.inject(SimMouse(LYEventMouseMoved, point));
        settle();
        restFor(rest);
    }
    void restFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += Step) {
            dispatch().advance(Step);
            settle();
        }
    }
    // Moves in steps of 0.05 s from where the pointer is; answers the time
    // taken until until() held, or a negative number when it never did.
    double path(const QPointF &to, double seconds, const std::function<bool()> &until) {
        const QPointF from = events.pointerLocation().value_or(QPointF());
        const int steps = int(seconds / Step);
        for (int i = 1; i <= steps; ++i) {
            dispatch().advance(Step);
            events.inject(SimMouse(LYEventMouseMoved, from + (to - from) * (double(i) / steps)));
            settle();
            if (until())
                return i * Step;
        }
        return -1;
    }
    LYDockPreview &preview() { return *delegate_.dockPreview(); }
    QStringList titles() {
        QStringList titles;
        for (const LYWindowItemRef &item : preview().items())
            titles << item->title;
        titles.sort();
        return titles;
    }
    // Rests on Notes' icon until its cards show.
    void openNotes() {
        moveTo(icon("com.example.Notes").center(), 0.5);
        ASSERT_TRUE(preview().isVisible());
    }

    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    QYAppDelegate delegate_;
};

TEST_F(DockPreviewScenarioTest, RestingOnAnIconForTheDelayOpensItsWindowsBesideTheIcon) {
    const QRectF notesIcon = icon("com.example.Notes");
    moveTo(notesIcon.center());
    restFor(0.2);
    EXPECT_FALSE(preview().interactionActive()) << "reports every 0.1 s: 0.2 s is not yet the 0.25 s delay";
    restFor(0.2);
    EXPECT_TRUE(preview().interactionActive()) << "opened on the first report 0.25 s after the first";
    restFor(0.2);
    ASSERT_TRUE(preview().isVisible());
    EXPECT_EQ(titles(), QStringList({"会议记录", "读书笔记", "购物清单"}));
    for (const LYWindowItemRef &item : preview().items())
        EXPECT_FALSE(item->thumbnail.isNull()) << "shown with every picture in place";
    const QRectF panel = preview().presenter().panelCG();
    EXPECT_EQ(panel.bottom(), notesIcon.top() - 50);
    EXPECT_NEAR(panel.center().x(), notesIcon.center().x(), 0.5);
    EXPECT_EQ(preview().presenter().panel()->windowTitle(), "Dock预览 · Notes");
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);
    EXPECT_TRUE(logged(delegate_).contains("Dock 预览：开始准备 Notes Dock预览"));
    EXPECT_EQ(logged(delegate_).filter("Dock 预览：Notes 预览首帧").size(), 1);

    QImage image(1512, 982, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    SimDesktopViewer::paintWorld(painter, SimWorldState::read(desktop()));
    painter.drawPixmap(panel.topLeft(), preview().presenter().panel()->grab());
    painter.end();
    image.save(LYGrabFolder(home()) + "/dock-preview-bottom.png");
}

TEST_F(DockPreviewScenarioTest, TheBridgeAndThePanelKeepThePreviewOpen) {
    openNotes();
    const QRectF notesIcon = icon("com.example.Notes");
    const QRectF panel = preview().presenter().panelCG();
    // Up from the icon through the bridge into the panel, slowly.
    const QPointF bridge(notesIcon.center().x(), (notesIcon.top() + panel.bottom()) / 2);
    EXPECT_LT(path(bridge, 0.5, [&] { return !preview().isVisible(); }), 0);
    EXPECT_LT(path(panel.center(), 0.5, [&] { return !preview().isVisible(); }), 0);
    restFor(1.5);
    EXPECT_TRUE(preview().isVisible());
    EXPECT_EQ(preview().target()->bundleID, "com.example.Notes");
}

TEST_F(DockPreviewScenarioTest, MoreThanAFifthOfASecondOutsideClosesIt) {
    openNotes();
    const QRectF notesIcon = icon("com.example.Notes");
    // Along the Dock, away from its icons, past the bridge.
    const double took =
        path(QPointF(40, notesIcon.center().y()), 1.0, [&] { return !preview().interactionActive(); });
    EXPECT_GT(took, 0.2);
    EXPECT_LT(took, 0.6);
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::None);

    // Back on the icon, the delay applies again.
    moveTo(notesIcon.center(), 0.2);
    EXPECT_FALSE(preview().interactionActive());
    restFor(0.2);
    EXPECT_TRUE(preview().interactionActive());
}

TEST_F(DockPreviewScenarioTest, AnotherIconSwitchesAtOnceBehindAFrozenCopyOfTheCards) {
    openNotes();
    const quint32 panelNumber = preview().presenter().windowNumber();
    // One move onto Mail's icon: the first report switches, without the delay.
    events.inject(SimMouse(LYEventMouseMoved, icon("com.example.Mail").center()));
    for (int i = 0; i < 2; ++i) {
        dispatch().advance(0.02);
        dispatch().drain("local.lanye.dock-observer.ax");
        dispatch().runUntilIdle();
    }
    ASSERT_EQ(preview().target()->bundleID, "com.example.Mail");
    EXPECT_TRUE(preview().opening());
    EXPECT_TRUE(preview().presenter().panelVisible()) << "switching never hides the panel";
    ASSERT_TRUE(preview().presenter().frozen());
    LYPreviewOwner *frozen = preview().presenter().picker()->owner();
    ASSERT_NE(frozen, &preview());
    EXPECT_EQ(frozen->items().size(), 3);
    for (const LYWindowItemRef &item : frozen->items())
        EXPECT_FALSE(item->thumbnail.isNull()) << "the frozen copy keeps Notes' pictures";
    frozen->clickedWindow(0);
    EXPECT_EQ(preview().target()->bundleID, "com.example.Mail") << "clicks on the frozen copy do nothing";

    settle();
    restFor(0.2);
    EXPECT_TRUE(preview().isVisible());
    EXPECT_FALSE(preview().presenter().frozen());
    EXPECT_EQ(preview().presenter().picker()->owner(), &preview());
    EXPECT_EQ(titles(), QStringList({"收件箱", "草稿"}));
    EXPECT_EQ(preview().presenter().windowNumber(), panelNumber) << "one panel, reused";
    EXPECT_EQ(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);

    preview().cancel();
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_FALSE(preview().presenter().frozen());
    EXPECT_EQ(preview().presenter().picker(), nullptr);
}

TEST_F(DockPreviewScenarioTest, TheSwitcherOpeningCancelsThePreviewWhichThenStaysAside) {
    openNotes();
    events.inject(SimFlagsChanged(LYEventFlagCommand));
    events.inject(SimKeyDown(Tab, LYEventFlagCommand));
    events.inject(SimKeyUp(Tab, LYEventFlagCommand));
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    settle();
    LYWindowSwitcher &switcher = *delegate_.windowSwitcher();
    ASSERT_TRUE(switcher.interactionActive());
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_EQ(preview().suppressedBundle(), "com.example.Notes");

    // Still on the icon while the switcher is up: the preview neither opens
    // nor takes the overlay back.
    restFor(1.0);
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_TRUE(switcher.interactionActive());
    EXPECT_NE(delegate_.overlay().overlayOwner(), QYOverlayCoordinator::DockPreview);
    events.inject(SimFlagsChanged(0));
    settle();
}

// The status menu's item goes through the page, which saves the preview's own store.
TEST_F(DockPreviewScenarioTest, TheMenuItemTurnsThePreviewOffAndOn) {
    const std::function<void()> toggle = delegate_.workspace()->commands().toggleDockPreview;
    ASSERT_TRUE(preview().isEnabled());
    QList<bool> changes;
    preview().onEnabledChanged = [&](bool enabled) { changes << enabled; };
    toggle();
    EXPECT_FALSE(preview().isEnabled());
    EXPECT_FALSE(preview().observer().running());
    moveTo(icon("com.example.Notes").center(), 1.0);
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_EQ(
        QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYDockPreviewFileName))).object().value("enabled"),
        QJsonValue(false));
    toggle();
    EXPECT_TRUE(preview().observer().running());
    EXPECT_EQ(changes, QList<bool>({false, true}));
    restFor(0.5);
    EXPECT_TRUE(preview().isVisible());
}

} // namespace
