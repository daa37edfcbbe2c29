#include "app/FakeFeature.h"
#include "app/QYStatusItem.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppSwitcher.h"
#include "base/LYPaths.h"
#include "desktop/SimInput.h"
#include "desktop/SimScriptPlayer.h"
#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDPanelRenderer.h"
#include "focus/FDSettings.h"
#include "focus/LYFocusDimmer.h"
#include "input/LYPhysicalKeys.h"
#include "platform/InputEvent.h"
#include "platform/sim/SimEventScript.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorldState.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "ui/QYOwnWindow.h"
#include <QJsonValue>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <sys/stat.h>

namespace {

const QString Shown = QStringLiteral("专注：已启用专注遮罩 · 65% · 每屏独立突出窗口");

// The program as it starts on a laptop with two Spaces and an external
// display, an editor on the laptop and a viewer on the external display.
class FocusDimmerScenarioTest : public DelegateScenarioFixture {
  protected:
    FocusDimmerScenarioTest() {
        laptop = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        external = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080), .uuid = "EXTERNAL"});
        desktop().spaces().addSpace(laptop);
        viewerWindow = &viewer.addWindow({.title = "Viewer", .frame = QRectF(1600, 100, 900, 700)});
        document = &editor.addWindow({.title = "Document", .frame = QRectF(100, 100, 800, 600)});
        delegate.applicationDidFinishLaunching();
        editor.activate();
        settle();
    }
    ~FocusDimmerScenarioTest() override { delegate.applicationWillTerminate(); }

    void settle() {
        while (dispatch().drain(LYFocusDimmer::kReadQueueLabel) +
                   dispatch().drain(LYFocusDimmer::kPointerQueueLabel) + dispatch().runUntilIdle() >
               0) {
        }
    }
    // Virtual time in steps of 50 ms, every read and hit test run as it comes.
    void after(double seconds) {
        for (double step = 0; step < seconds - 1e-9; step += 0.05) {
            dispatch().advance(0.05);
            settle();
        }
    }
    LYFocusDimmer &dimmer() { return *delegate.focusDimmer(); }
    FDPanelRenderer &panels() { return dynamic_cast<FDPanelRenderer &>(dimmer().renderer()); }
    // The panels that dim now, on the Spaces shown.
    QList<FDDimPanel *> dimming() {
        QList<FDDimPanel *> shown;
        for (const QString &context : panels().contexts())
            if (FDDimPanel *panel = panels().panel(context);
                panel && panel->isVisible() && panel->targetAlpha > 0 && panel->lastScreen->current())
                shown << panel;
        return shown;
    }
    // The window the panel lies directly below, in the window server's
    // order, passing over the program's panels of other screens and the
    // windows of other Spaces.
    quint32 inFrontOf(const FDDimPanel *panel) {
        const QList<quint32> order = desktop().windowOrder();
        const qint32 own = desktop().ownApplication().pid();
        const quint64 space = desktop().spaces().spaceOf(panel->number());
        for (qsizetype at = order.indexOf(panel->number()) - 1; at >= 0; --at)
            if (const quint64 its = desktop().spaces().spaceOf(order[at]);
                desktop().window(order[at])->pid() != own && (its == 0 || its == space))
                return order[at];
        return 0;
    }
    // The panels darkening the Space the display shows now.
    QList<FDDimPanel *> darkening(quint32 display) {
        SimSpaces &spaces = desktop().spaces();
        QList<FDDimPanel *> found;
        for (const QString &context : panels().contexts())
            if (FDDimPanel *panel = panels().panel(context);
                panel && panel->isVisible() && panel->alphaValue() > 0.001 &&
                spaces.spaceOf(panel->number()) == spaces.current(display))
                found << panel;
        return found;
    }
    FDDimPanel *laptopPanel() {
        for (FDDimPanel *panel : dimming())
            if (panel->frame().x() == 0)
                return panel;
        return nullptr;
    }
    QAction *menuItem() {
        QYStatusItem &item = delegate.workspace()->statusItem();
        item.menuNeedsUpdate();
        for (QAction *action : item.menu().actions())
            if (action->text() == "启用专注遮罩")
                return action;
        return nullptr;
    }
    // Another application's window behind the document that covers it
    // whole, with the dimmer turned on and steady on the document.
    SimWindow &boardBehindTheDocument() {
        SimApplication &big = desktop().launchApplication({"com.three", "Big"});
        SimWindow &board = big.addWindow({.title = "Board", .frame = QRectF(50, 50, 1400, 900)});
        document->raise();
        editor.activate();
        menuItem()->trigger();
        after(2);
        return board;
    }
    QStringList focusLines() { return logged(delegate).filter(QStringLiteral("专注：")); }
    // The key the app bar shows for the application now.
    QString appBarKey(const QString &bundleID) {
        for (const QJsonValue &entry : delegate.switcher()->cachedCandidates())
            if (entry.toObject().value("bundleID") == bundleID)
                return entry.toObject().value("assignedKey").toString();
        return {};
    }
    // Plays the event script to its end, each read and hit test run as it
    // comes, the clock standing; onQuit runs at its quit event.
    void play(const QString &events, std::function<void()> onQuit = {}) {
        QString message;
        const std::optional<SimEventScript> script =
            SimEventScript::read(events.toUtf8(), "events.json", {}, &message);
        ASSERT_TRUE(script) << message.toStdString();
        SimScriptPlayer player(desktop(), input, *script);
        player.onQuit = std::move(onQuit);
        player.start();
        settle();
        ASSERT_TRUE(player.finished());
    }
    SimInput input{desktop()};
    quint32 laptop = 0, external = 0;
    SimApplication &viewer = desktop().launchApplication({"com.two", "Viewer"});
    SimApplication &editor = desktop().launchApplication({"com.one", "Editor"});
    SimWindow *document = nullptr, *viewerWindow = nullptr;
    SimWindow *notes = &editor.addWindow({.title = "Notes", .frame = QRectF(400, 150, 700, 500)});
    QYAppDelegate delegate{};
};

// Turned on from the status menu, the dimmer puts a panel directly below
// the focused window of each display and follows the focus; it stands aside
// for the switcher's overlay except for the window it previews, hides while
// the screen is locked (closing the switching overlays) and is stopped with
// the program.
TEST_F(FocusDimmerScenarioTest, FromTheMenuItFollowsTheFocusThroughOverlaysAndLocks) {
    ASSERT_TRUE(menuItem());
    EXPECT_FALSE(menuItem()->isChecked());
    EXPECT_TRUE(dimming().isEmpty());
    EXPECT_TRUE(focusLines().isEmpty()) << "disabled is where it started";

    document->raise();
    menuItem()->trigger();
    settle();
    dispatch().advance(0.5);
    settle();
    EXPECT_TRUE(menuItem()->isChecked());
    EXPECT_TRUE(QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYFocusFileName)))["enabled"].toBool());
    ASSERT_EQ(dimming().size(), 2);
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(inFrontOf(panel), document->number());
    EXPECT_NEAR(panel->alphaValue(), 0.65, 1e-6);
    EXPECT_EQ(focusLines(), QStringList{Shown});

    // A focus change moves the same panel below the new focused window; the
    // status stays the same and is not logged again.
    const int orderOuts = desktop().ownWindows().orderOutCount();
    notes->raise();
    editor.activate();
    dispatch().advance(0.5);
    settle();
    dispatch().advance(0.5);
    settle();
    ASSERT_TRUE(laptopPanel());
    EXPECT_EQ(inFrontOf(laptopPanel()), notes->number());
    EXPECT_EQ(desktop().ownWindows().orderOutCount(), orderOuts);
    EXPECT_EQ(focusLines(), QStringList{Shown});

    // The window switcher shows its overlay: the picture holds through a
    // focus change; the window it previews becomes the focus.
    delegate.overlay().overlaySourceActive(1, true);
    settle();
    document->raise();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(laptopPanel()->anchorID, notes->number());
    delegate.overlay().overlaySourcePreviewWindow(1, document->number(), editor.pid());
    settle();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(inFrontOf(laptopPanel()), document->number());

    // A locked screen hides everything at once, cancels the switching
    // overlays (here the switcher's double) and keeps the Dock preview away.
    QStringList journal;
    FakeFeature switcher("switcher", journal);
    LYFeatureController *realSwitcher = std::exchange(delegate.features().windowSwitcher, &switcher);
    session.lockScreen();
    dispatch().advance(0.15);
    settle();
    delegate.features().windowSwitcher = realSwitcher;
    EXPECT_TRUE(dimming().isEmpty());
    EXPECT_TRUE(journal.contains("switcher.cancel"));
    EXPECT_FALSE(delegate.gates().dockPreviewCanPresent());
    delegate.overlay().overlaySourceActive(1, false);
    session.unlockScreen();
    dispatch().advance(0.5);
    settle();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(dimming().size(), 2);
    EXPECT_EQ(focusLines(), (QStringList{Shown, "专注：锁屏或休眠期间已撤下遮罩", Shown}));

    delegate.applicationWillTerminate();
    EXPECT_EQ(focusLines().last(), "专注：专注遮罩已停止");
    EXPECT_TRUE(panels().contexts().isEmpty());
}

// With the program's own window in front the focus is that window, read
// from the program itself rather than through Accessibility; without a
// window of its own to light, the panels go after the short grace.
TEST_F(FocusDimmerScenarioTest, TheProgramsOwnWindowIsItsOwnFocus) {
    menuItem()->trigger();
    settle();
    QWidget *window = delegate.workspace()->workspace().window();
    QApplication::setActiveWindow(window);
    delegate.applicationShouldHandleReopen();
    settle();
    ASSERT_EQ(desktop().frontmostPID(), desktop().ownApplication().pid());
    const qint32 own = desktop().ownApplication().pid();
    const int calls = desktop().accessibilityCalls(own);
    dimmer().windowGeometryDidChange();
    settle();
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->anchorID, QYOwnWindowNumber(window));
    EXPECT_EQ(panel->parentWindowOf(), window) << "below its own window as a child";
    EXPECT_EQ(desktop().accessibilityCalls(own), calls);

    // With no key window the workspace window, still shown, stays the focus.
    QApplication::setActiveWindow(nullptr);
    dimmer().windowGeometryDidChange();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(panel->anchorID, QYOwnWindowNumber(window));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->fadingOut);

    // Without a window of its own the panel stays through the grace of
    // 0.35 s and fades out after it.
    window->hide();
    dimmer().windowGeometryDidChange();
    dispatch().advance(0.2);
    settle();
    EXPECT_FALSE(panel->fadingOut);
    EXPECT_TRUE(panel->isVisible());
    dispatch().advance(0.75);
    settle();
    EXPECT_TRUE(panel->fadingOut || !panel->isVisible());
    EXPECT_EQ(focusLines().last(), "专注：当前没有可用窗口，已撤下遮罩");
}

// Coming back to the program while its focus page is open: the program is
// announced before it comes to the front, and the laptop's panel goes along
// with the workspace window as its child at once, before any focus is read.
TEST_F(FocusDimmerScenarioTest, ComingBackToTheProgramTakesThePanelAlongToItsWindow) {
    menuItem()->trigger();
    QYWorkspaceWindow &workspace = delegate.workspace()->workspace();
    workspace.showSection(QYWorkspaceWindow::Focus);
    settle();
    editor.activate();
    after(2);
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->anchorID, document->number());
    ASSERT_EQ(panel->parentWindowOf(), nullptr);
    const double alpha = panel->alphaValue();

    desktop().ownApplication().activate();
    dispatch().runUntilIdle(); // the notices; no read has run
    EXPECT_EQ(panel->parentWindowOf(), workspace.window());
    EXPECT_EQ(panel->anchorID, QYOwnWindowNumber(workspace.window()));
    EXPECT_EQ(panel->alphaValue(), alpha) << "nothing fades";
}

// With one focus for all displays, the road that once left a hidden Space's
// shade over the focus: a click on the external display, the laptop to its
// other Space and back, a click on the laptop. Every Space shown is
// darkened by one panel, never one in front of the focused window.
TEST_F(FocusDimmerScenarioTest, WithOneFocusForAllDisplaysEachSpaceKeepsItsOwnShade) {
    SimSpaces &spaces = desktop().spaces();
    const quint64 first = spaces.current(laptop), second = spaces.spaces(laptop).last();
    SimWindow &draft = editor.addWindow({.title = "Draft", .frame = QRectF(200, 150, 600, 400)});
    spaces.moveWindow(draft.number(), second);
    menuItem()->trigger();
    QJsonObject settings = dimmer().store().configurationSnapshot();
    settings["independentScreens"] = false;
    LYError error;
    ASSERT_TRUE(dimmer().store().commit(settings, &error));
    after(1);
    SimInput input{desktop()};
    auto click = [&](QPointF at) {
        input.press(at, 0);
        input.release(at, 0);
        after(1);
    };
    auto check = [&](const SimWindow &focused, quint32 display, const char *step) {
        const QList<quint32> order = desktop().windowOrder();
        for (quint32 each : {laptop, external}) {
            const QList<FDDimPanel *> shown = darkening(each);
            EXPECT_EQ(shown.size(), 1) << step << ", display " << each;
            for (const FDDimPanel *panel : shown)
                if (each == display) {
                    EXPECT_GT(order.indexOf(panel->number()), order.indexOf(focused.number())) << step;
                }
        }
    };

    click(QPointF(1700, 200));
    ASSERT_EQ(desktop().frontmostPID(), viewer.pid());
    check(*viewerWindow, external, "the external display clicked");
    spaces.switchTo(second);
    after(1);
    check(*viewerWindow, external, "the laptop's other Space");
    spaces.switchTo(first);
    after(1);
    check(*viewerWindow, external, "back from the other Space");
    click(QPointF(300, 300));
    ASSERT_EQ(desktop().frontmostPID(), editor.pid());
    check(*document, laptop, "the laptop clicked");
}

// With the program's own window in front the dimmer rests as it does with
// any other application in front: a dim panel that the platform made the
// active window as it showed it is no focus of the program's, so the
// panels stay still and the timer reads no more often.
TEST_F(FocusDimmerScenarioTest, WithTheProgramInFrontThePanelsRestAsWithAnyOther) {
    menuItem()->trigger();
    after(2);
    auto readsIn = [this](double seconds) {
        const quint64 reads = dimmer().fullSnapshots();
        after(seconds);
        return dimmer().fullSnapshots() - reads;
    };
    const quint64 editorReads = readsIn(5);

    QWidget *window = delegate.workspace()->workspace().window();
    QApplication::setActiveWindow(window);
    delegate.applicationShouldHandleReopen();
    after(2);
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->anchorID, QYOwnWindowNumber(window));
    QApplication::setActiveWindow(panel); // as the platform does with a window it shows
    const int writes = panel->alphaWrites();
    const QStringList lines = focusLines();
    EXPECT_LE(readsIn(5), editorReads + 1);
    EXPECT_EQ(focusLines(), lines) << "never withdrawn";
    EXPECT_EQ(laptopPanel(), panel);
    EXPECT_EQ(panel->alphaWrites(), writes) << "no fade out and back";
    EXPECT_EQ(panel->anchorID, QYOwnWindowNumber(window));
    EXPECT_EQ(focusLines().last(), Shown);
}

// With the information list naming a trace file, an application switch and
// an activation announced beforehand leave their records, without a panel.
TEST_F(FocusDimmerScenarioTest, TheTraceRecordsActivationsAnnouncedAndSeen) {
    const QString path = home() + "/trace/focus.jsonl";
    bundle.setInfoDictionary({{"LYFocusTraceFile", path}});
    menuItem()->trigger();
    after(1);
    LYAppSwitcher &switcher = *delegate.switcher();
    for (const QJsonValue &entry : switcher.cachedCandidates())
        if (entry.toObject().value("bundleID") == "com.two")
            switcher.activateEntry(entry.toObject());
    settle();
    ASSERT_EQ(desktop().frontmostPID(), viewer.pid());

    QList<QJsonObject> records;
    for (const QByteArray &line : LYReadTestFile(path).split('\n'))
        if (const QJsonObject record = QJsonDocument::fromJson(line).object();
            record.value("panel").toInt() == 0)
            records << record;
    auto named = [&records](const QString &event) {
        for (const QJsonObject &record : records)
            if (record.value("event") == event)
                return record;
        return QJsonObject();
    };
    const QJsonObject announced = named("external-will-activate"), seen = named("front-changed");
    ASSERT_FALSE(announced.isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_LT(announced.value("t").toDouble(), seen.value("t").toDouble() + 1e-9);
    EXPECT_EQ(seen.value("newPID").toInt(), viewer.pid());
    EXPECT_EQ(seen.size(), 15);
    for (const QJsonObject &record : {announced, seen}) {
        EXPECT_EQ(record.value("anchor").toInt(), 0);
        EXPECT_EQ(record.value("handoff").toInt(), 0);
        EXPECT_FALSE(record.value("visible").toBool());
    }
}

// With the information list naming a report file, the dimmer rewrites it at
// most every 5 s, created owner-only in an owner-only folder; another process
// of this user may ask for it at once, but not more than twice a second.
TEST_F(FocusDimmerScenarioTest, ThePerformanceReportIsPrivateThrottledAndWrittenOnRequest) {
    const QString path = home() + "/reports/focus/report.json";
    bundle.setInfoDictionary({{"LYFocusPerformanceReport", path}});
    menuItem()->trigger();
    settle();
    auto uptime = [&path] { return QJsonDocument::fromJson(LYReadTestFile(path))["uptime"].toDouble(); };
    ASSERT_TRUE(QFileInfo::exists(path));
    auto mode = [](const QString &file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(home() + "/reports"), 0700u);
    EXPECT_EQ(mode(home() + "/reports/focus"), 0700u);
    const double first = uptime();
    dispatch().advance(1);
    settle();
    EXPECT_EQ(uptime(), first) << "ticks within 5 s leave the report alone";
    delegate.instanceNotice("local.lanye.focus.snapshot");
    settle();
    const double requested = uptime();
    EXPECT_GT(requested, first);
    const QJsonObject report = QJsonDocument::fromJson(LYReadTestFile(path)).object();
    EXPECT_EQ(report.size(), 22);
    ASSERT_FALSE(report["panelStates"].toArray().isEmpty());
    EXPECT_EQ(report["panels"].toInt(), report["panelStates"].toArray().size());
    EXPECT_EQ(report["panelStates"].toArray().first().toObject().size(), 13);
    dispatch().advance(0.2);
    delegate.instanceNotice("local.lanye.focus.snapshot");
    settle();
    EXPECT_EQ(uptime(), requested) << "a second request within half a second";
    dispatch().advance(0.4);
    delegate.instanceNotice("local.lanye.focus.snapshot");
    settle();
    EXPECT_GT(uptime(), requested);
}

// The system's pauses reach the dimmer straight from the simulated session
// and workspace: sleep and a locked screen take every panel away at once and
// keep the Dock preview from presenting; waking and unlocking bring them
// back once the session is usable.
TEST_F(FocusDimmerScenarioTest, SleepAndLockTakeThePanelsAwayUntilTheSessionIsBack) {
    menuItem()->trigger();
    after(1);
    ASSERT_EQ(dimming().size(), 2);

    desktop().sleep();
    dispatch().runUntilIdle();
    EXPECT_TRUE(dimming().isEmpty());
    EXPECT_FALSE(delegate.gates().dockPreviewCanPresent());
    after(2);
    EXPECT_TRUE(dimming().isEmpty()) << "asleep, whatever the session reads";
    desktop().wake();
    after(1);
    EXPECT_EQ(dimming().size(), 2);

    desktop().lockScreen();
    dispatch().runUntilIdle();
    EXPECT_TRUE(dimming().isEmpty());
    after(2);
    EXPECT_TRUE(dimming().isEmpty());
    desktop().unlockScreen();
    after(1);
    EXPECT_EQ(dimming().size(), 2);
    const QString paused = "专注：锁屏或休眠期间已撤下遮罩";
    EXPECT_EQ(focusLines(), (QStringList{Shown, paused, Shown, paused, Shown}));
}

// An event script locks and unlocks the screen as the session does, with its
// notices, so the dimmer needs no tick of its own to notice: the panels are
// gone before the script's next event plays; after the unlock the session is
// back for it just as soon, and the panels follow on the fast cadence of a
// resumed session.
TEST_F(FocusDimmerScenarioTest, AScriptedLockHidesThePanelsAtOnceAndItsUnlockResumesTheDimmer) {
    menuItem()->trigger();
    after(1);
    ASSERT_EQ(dimming().size(), 2);

    bool lockedAndDark = false;
    play(R"({"events": [{"type": "lockScreen"}, {"type": "quit"}]})",
         [&] { lockedAndDark = SimWorldState::read(desktop()).screenLocked && dimming().isEmpty(); });
    EXPECT_TRUE(lockedAndDark) << "hidden before the next event plays";
    after(1);
    EXPECT_TRUE(dimming().isEmpty());
    bool resumed = false;
    play(R"({"events": [{"type": "unlockScreen"}, {"type": "quit"}]})",
         [&] { resumed = dimmer().sessionAvailable(); });
    EXPECT_TRUE(resumed) << "before the next event plays";
    after(0.2);
    EXPECT_EQ(dimming().size(), 2);
}

// A click on the laptop's desktop (the Finder's), seen by the shared event
// tap, withdraws the laptop's panel at once; the external display keeps its
// own. A click back on the document brings the laptop's panel back.
TEST_F(FocusDimmerScenarioTest, ADesktopClickWithdrawsThatDisplaysPanel) {
    desktop().launchApplication({"com.apple.finder", "Finder"});
    document->raise();
    editor.activate();
    menuItem()->trigger();
    after(1);
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);

    desktop().eventTap().inject({.type = LYEventLeftMouseDown, .location = QPointF(1400, 900)});
    desktop().eventTap().inject({.type = LYEventLeftMouseUp, .location = QPointF(1400, 900)});
    after(1);
    EXPECT_FALSE(laptopPanel()) << "withdrawn";
    EXPECT_EQ(dimming().size(), 1) << "the external display keeps its panel";
    EXPECT_EQ(dimmer().desktopScreens().size(), 1);

    desktop().eventTap().inject({.type = LYEventLeftMouseDown, .location = QPointF(300, 300)});
    desktop().eventTap().inject({.type = LYEventLeftMouseUp, .location = QPointF(300, 300)});
    after(1);
    EXPECT_TRUE(dimmer().desktopScreens().isEmpty());
    ASSERT_TRUE(laptopPanel());
    EXPECT_EQ(inFrontOf(laptopPanel()), document->number());
}

// A person's click on the laptop's empty desktop, played from an event
// script: the Finder comes to the front without any of its windows, and the
// laptop keeps no panel above its standby veil, while the external display
// keeps its panel.
TEST_F(FocusDimmerScenarioTest, AScriptedDesktopClickBringsTheFinderForwardAndWithdrawsThatDisplay) {
    SimApplication &finder = desktop().launchApplication({"com.apple.finder", "Finder"});
    const quint32 downloads =
        finder.addWindow({.title = "下载", .frame = QRectF(60, 470, 300, 200)}).number();
    document->raise();
    editor.activate();
    menuItem()->trigger();
    after(1);
    ASSERT_EQ(darkening(laptop).size(), 1);

    play(R"({"events": [{"type": "click", "at": [1400, 900]}]})");
    after(1);
    EXPECT_EQ(desktop().frontmostPID(), finder.pid());
    const QList<quint32> order = desktop().windowOrder();
    EXPECT_LT(order.indexOf(document->number()), order.indexOf(downloads))
        << "the Finder's window stays behind";
    EXPECT_TRUE(darkening(laptop).isEmpty());
    EXPECT_EQ(darkening(external).size(), 1);
}

// An application chosen in the app bar is announced before it comes
// forward: when its window will cover the lit one, the laptop is first
// veiled whole at the darkness shown, and the hand-off that follows the
// activation lights the new window.
TEST_F(FocusDimmerScenarioTest, AnActivationFromTheAppBarIsPrefadedUnderAVeil) {
    SimWindow &board = boardBehindTheDocument();
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->anchorID, document->number());
    ASSERT_TRUE(panel->standbyFullVeil) << "a steady underlay keeps its veil ready";

    constexpr quint64 ControlOption = LYEventFlagControl | LYEventFlagOption;
    SimEventTap &events = desktop().eventTap();
    events.inject(SimFlagsChanged(ControlOption));
    const std::optional<quint32> code = LYKeyCodeForKey(appBarKey("com.three"));
    ASSERT_TRUE(code);
    events.inject(SimKeyDown(quint16(*code), ControlOption));
    dispatch().runUntilIdle(); // the activation runs a turn after the key; the focus is not read yet
    ASSERT_TRUE(panel->handoff);
    EXPECT_TRUE(panel->handoff->preflight);
    EXPECT_EQ(panel->handoff->destinationID, board.number());
    EXPECT_EQ(panel->alphaValue(), 0);
    ASSERT_EQ(panel->handoff->sources.size(), 1);
    EXPECT_NEAR(panel->handoff->sources.first()->alphaValue(), 0.65, 1e-9)
        << "the whole display, as dark as before";
    events.inject(SimKeyUp(quint16(*code), 0));
    events.inject(SimFlagsChanged(0));
    after(2);
    ASSERT_TRUE(laptopPanel());
    EXPECT_EQ(inFrontOf(laptopPanel()), board.number());
}

// The editor's key window is on the laptop's other Space when the app bar
// brings the player forward (the laptop goes back to the player's Space) and
// then the editor: the editor comes forward with its window in view as the
// key window, the laptop stays, and the dimmer lights that window.
TEST_F(FocusDimmerScenarioTest, AnApplicationChosenInTheAppBarComesForwardWithAKeyWindowInView) {
    SimSpaces &spaces = desktop().spaces();
    const QList<quint64> laptopSpaces = spaces.spaces(laptop);
    SimApplication &music = desktop().launchApplication({"com.three", "Music"});
    SimWindow &player = music.addWindow({.title = "Player", .frame = QRectF(200, 200, 900, 600)});
    spaces.moveWindow(notes->number(), laptopSpaces[1]);
    spaces.switchTo(laptopSpaces[1]);
    notes->raise();
    editor.activate();
    menuItem()->trigger();
    after(1);
    ASSERT_EQ(darkening(laptop).size(), 1);
    ASSERT_EQ(inFrontOf(darkening(laptop).first()), notes->number());
    const auto choose = [this](const QString &bundleID) {
        play(QStringLiteral(R"({"events": [
            {"type": "modifiers", "modifiers": ["control", "option"]},
            {"type": "keyDown", "key": "%1", "modifiers": ["control", "option"]},
            {"type": "keyUp", "key": "%1", "modifiers": ["control", "option"]},
            {"type": "modifiers", "modifiers": []}]})")
                 .arg(appBarKey(bundleID)));
        after(1);
    };

    choose("com.three");
    ASSERT_EQ(spaces.current(laptop), laptopSpaces[0]);
    ASSERT_EQ(darkening(laptop).size(), 1);
    ASSERT_EQ(inFrontOf(darkening(laptop).first()), player.number());
    choose("com.one");
    EXPECT_EQ(spaces.current(laptop), laptopSpaces[0]) << "the document is in view";
    EXPECT_EQ(desktop().frontmostPID(), editor.pid());
    const SimWorldState state = SimWorldState::read(desktop());
    ASSERT_TRUE(state.focusedWindow());
    EXPECT_EQ(state.focusedWindow()->number, document->number());
    ASSERT_EQ(darkening(laptop).size(), 1);
    EXPECT_EQ(inFrontOf(darkening(laptop).first()), document->number());
}

// A click on a window behind the lit one is predicted at the press: the
// laptop is veiled whole at the darkness shown before any activation.
TEST_F(FocusDimmerScenarioTest, AClickOnAWindowBehindIsPrefadedAtThePress) {
    SimWindow &board = boardBehindTheDocument();
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->anchorID, document->number());

    const quint64 serial = dimmer().pointerSerial();
    desktop().eventTap().inject({.type = LYEventLeftMouseDown, .location = QPointF(1300, 800)});
    ASSERT_TRUE(panel->handoff) << "prepared at the press";
    EXPECT_TRUE(panel->handoff->preflight);
    EXPECT_EQ(panel->handoff->destinationID, board.number());
    ASSERT_EQ(panel->handoff->sources.size(), 1);
    EXPECT_NEAR(panel->handoff->sources.first()->alphaValue(), 0.65, 1e-9);
    desktop().eventTap().inject({.type = LYEventLeftMouseUp, .location = QPointF(1300, 800)});
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer().pointerSerial(), serial + 1) << "the tap and the monitor report one press";
}

// Page 2 of the workspace window is the dimmer's settings page: its check
// box and the status menu flip the same setting.
TEST_F(FocusDimmerScenarioTest, PageTwoAndTheMenuFlipTheSameSetting) {
    QYWorkspaceWindow &workspace = delegate.workspace()->workspace();
    workspace.showSection(QYWorkspaceWindow::Focus);
    QWidget *page = workspace.page(QYWorkspaceWindow::Focus);
    ASSERT_EQ(page, dimmer().page().root());
    menuItem()->trigger();
    after(1);
    EXPECT_TRUE(dimmer().page().enabledButton->isChecked());
    QMainWindow *window = workspace.window();
    window->resize(1000, 1000);
    window->grab().save(LYGrabFolder(home()) + "/focus-page.png");
    EXPECT_EQ(dimmer().page().statusLabel->text(), dimmer().statusSummary());
    dimmer().page().enabledButton->click();
    settle();
    EXPECT_FALSE(menuItem()->isChecked());
    EXPECT_FALSE(dimmer().isEnabled());
}

} // namespace
