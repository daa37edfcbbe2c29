/*
 * Plays keyboard sequences against the running program and checks which window ends up in front,
 * what was logged and what the overlays were told. The main fixture writes the settings, launches,
 * puts doubles in place of the Dock preview and the dimmer, and then uses the windows in a known
 * order. Nothing queued runs until a test drains it or calls settle(), so a test decides whether
 * keys arrive before or after the window list is ready. A second, plain fixture covers a delegate
 * destroyed while the switcher is open.
 */
#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "base/LYPaths.h"
#include "platform/Accessibility.h"
#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "preview/LYPreviewPanel.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYRecentWindows.h"
#include "ui/QYOwnWindow.h"
#include "ui/UiFixture.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <memory>

namespace {

constexpr quint16 Tab = 48, Grave = 50, Escape = 53;
constexpr quint64 Command = LYEventFlagCommand;

// The Dock preview and the focus dimmer as the overlay arbitration sees them.
class OverlayDouble : public LYFeatureController {
  public:
    void start() override {}
    void stop() override {}
    // Counted rather than flagged, so a test can require exactly one cancel.
    void cancel() override { ++cancels; }
    void setWindowSwitcherActive(bool active) override { switcherActive = active; }

    int cancels = 0;
    bool switcherActive = false;
};

// Command-Tab through the running program: the user's keys go into the
// simulated event stream, the event hub's tap hands them to the window
// switcher, and the simulated world shows which window came forward. Four
// windows of three applications were used in the order Notes' List, Mail's
// Draft, Mail's Inbox and Photos' Album (in front).
class WindowSwitcherScenarioTest : public DelegateScenarioFixture {
  protected:
    WindowSwitcherScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        QJsonObject all = settings.value("all").toObject();
        // With this on, the selected window comes forward while the panel is still open; the
        // Escape test needs it to have something to undo.
        all["live"] = true;
        settings["all"] = all;
        const QString path = LYDataFile(LYWindowSwitcherFileName);
        // QFile creates the file but not its folder, so the folder has to be made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
        // Closing flushes the settings to disk before the launch below.
        file.close();

        delegate_.applicationDidFinishLaunching();
        // Exchanged only after the launch, and the real dimmer is kept so that the destructor can
        // put it back.
        realDimmer = std::exchange(delegate_.features().focusDimmer, &dimmer);
        delegate_.features().dockPreview = &dock;
        settle();
        // The windows are used once the program is running and can see it. settle() is handed over
        // so that the queues can be run along the way.
        world.use([this] { settle(); });
        dispatch().advance(1);
        settle();
    }
    ~WindowSwitcherScenarioTest() override {
        // The doubles are taken out before any member is destroyed, so the delegate is torn down
        // with its own dimmer again. The modifier is cleared at the end for tests that stop with
        // Command still held.
        delegate_.features().dockPreview = nullptr;
        delegate_.features().focusDimmer = realDimmer;
        events.inject(SimFlagsChanged(0));
    }

    void settle() {
        // The screen capture queue is left out on purpose of the loop: pictures do not arrive
        // through settle(), so tests that want the panel move the clock by FirstPageWait instead.
        // The sum, unlike ||, drains every queue in each pass.
        while (dispatch().drain("local.lanye.window-catalog.ax") +
               dispatch().drain("local.lanye.window-focus-history") + dispatch().runUntilIdle())
            ;
    }
    // Command held, the key pressed and let go `times` times, then Command released.
    void chord(quint16 key, int times, bool waitForPanel = false) {
        events.inject(SimFlagsChanged(Command));
        for (int i = 0; i < times; ++i) {
            events.inject(SimKeyDown(key, Command));
            events.inject(SimKeyUp(key, Command));
            // Only the first press waits, since it is the one that opens the panel. With three
            // presses, the first opens it and the other two move the selection in the visible
            // panel.
            if (waitForPanel && i == 0) {
                settle();
                dispatch().advance(LYWindowSwitcher::FirstPageWait);
                settle();
            }
        }
        // No settle() follows, so callers can send several chords before any of the queued work
        // runs.
        events.inject(SimFlagsChanged(0));
    }
    QString front() { return world.front(); }
    // The window Accessibility reports focused in the frontmost application.
    LYAXElement focused() {
        Accessibility &ax = LYPlatform().accessibility();
        SimApplication *app = desktop().application(desktop().frontmostPID());
        // Without a frontmost application the result is an empty element, so a comparison with a
        // window's element fails instead of reading through null.
        return app ? ax.copyAttributeValue(app->element(), "AXFocusedWindow").value.value<LYAXElement>()
                   : LYAXElement();
    }
    LYWindowSwitcher &switcher() { return *delegate_.windowSwitcher(); }

    // Declaration order matters here. The references below bind to members of world, so it comes
    // first; delegate_ comes last, so it is destroyed while the doubles and the windows still
    // exist.
    LYRecentWindows world{desktop()};
    SimApplication &notes = world.notes, &mail = world.mail, &photos = world.photos;
    SimWindow &list = world.list, &inbox = world.inbox, &draft = world.draft, &album = world.album;
    OverlayDouble dock, dimmer;
    LYFeatureController *realDimmer = nullptr;
    QYAppDelegate delegate_;
};

TEST_F(WindowSwitcherScenarioTest, CommandTabTabTabBringsTheThirdMostRecentWindowForward) {
    ASSERT_EQ(front(), "Album");
    const auto delivered = events.recordDelivered();
    // From the most recent, the windows are Album 0, Inbox 1, Draft 2 and List 3. Three presses
    // move the selection from 0 to 3, which is List.
    chord(Tab, 3, true);
    settle();
    EXPECT_EQ(front(), "List");
    // The application in front and its focused window are checked separately, as bringing an
    // application forward does not by itself choose the right window.
    EXPECT_EQ(desktop().frontmostPID(), notes.pid());
    EXPECT_EQ(focused(), list.element());
    EXPECT_FALSE(switcher().interactionActive());
    EXPECT_EQ(logged(delegate_).filter("窗口切换：切换核对：CommandTab").size(), 1);
    EXPECT_EQ(logged(delegate_).filter("窗口切换：快速切换").size(), 0) << "the panel was shown";
    EXPECT_TRUE(std::none_of(delivered->begin(), delivered->end(), [](const InputEvent &event) {
        return event.keyCode == Tab;
    })) << "no Tab reached an application";
}

TEST_F(WindowSwitcherScenarioTest, CommandTabShowsThePanelWithThePicturesOfTheWindows) {
    events.inject(SimFlagsChanged(Command));
    events.inject(SimKeyDown(Tab, Command));
    events.inject(SimKeyUp(Tab, Command));
    // Unlike settle(), this also drains the capture queue. The clock is not moved, so the panel
    // can only appear because the pictures are there and not because the wait ran out.
    while (dispatch().drain(SimScreenCapture::QueueLabel) +
           dispatch().drain("local.lanye.window-catalog.ax") +
           dispatch().drain("local.lanye.window-focus-history") + dispatch().runUntilIdle())
        ;
    ASSERT_TRUE(switcher().isVisible());
    auto &presenter = static_cast<LYSwitcherPanel &>(switcher().presenter());
    ASSERT_TRUE(presenter.onScreen()) << "shown as soon as the pictures came, before the deadline";
    // The panel's number ties the Qt widget to the simulated window order, where index 0 is the
    // frontmost window.
    const quint32 number = QYOwnWindowNumber(presenter.panel());
    EXPECT_EQ(desktop().windowOrder().value(0), number) << "over every application's window";
    const QList<LYOwnWindow> own = LYPlatform().ownWindows().windows();
    const auto shown =
        std::find_if(own.begin(), own.end(), [&](const LYOwnWindow &w) { return w.number == number; });
    ASSERT_NE(shown, own.end());
    EXPECT_EQ(shown->title, "岚页 · 窗口切换");
    EXPECT_EQ(shown->level, LYStatusWindowLevel);

    // Each card shows its window as the capture service pictured it: the window's body colour.
    const QImage drawn = presenter.picker()->grab().toImage();
    const LYWindowItems &items = switcher().items();
    QStringList pictured;
    // Items and card rectangles share their index.
    for (qsizetype i = 0; i < items.size(); ++i) {
        SimApplication *app = desktop().application(items[i]->pid);
        // A missing picture is skipped here without failing; the comparison of the collected
        // titles below is what catches it.
        if (app == &desktop().ownApplication() || items[i]->thumbnail.isNull())
            continue; // the workspace window is listed too
        const QRectF preview = LYWindowPickerPreviewRect(presenter.picker()->rects().value(i));
        // Samples the middle of the card's width at four fifths of the preview's height. A preview
        // with top 100 and height 200 is read at y 260.
        const QPoint at(int(preview.center().x()), int(preview.top() + preview.height() * 0.8));
        // The expected colour is the application's own made 15 percent brighter, with a tolerance
        // for what scaling and drawing change.
        EXPECT_TRUE(near(drawn.pixelColor(at), app->color().lighter(115), 24))
            << items[i]->title.toStdString();
        pictured << items[i]->title;
    }
    // Sorted because the items come in order of use, while this check is only about which windows
    // have pictures.
    pictured.sort();
    EXPECT_EQ(pictured, (QStringList{"Album", "Draft", "Inbox", "List"}));
    // One press selected index 1, so letting go brings Inbox forward and takes the panel away.
    events.inject(SimFlagsChanged(0));
    settle();
    EXPECT_EQ(front(), "Inbox");
    EXPECT_FALSE(presenter.onScreen());
}

TEST_F(WindowSwitcherScenarioTest, ReleaseBeforeTheListIsReadySwitchesWithoutAPanel) {
    list.setTitle("List 2"); // the stored window list is stale: the opening reads afresh
    chord(Tab, 1);
    // Command is already up, but no queue has run, so the opening is still waiting for its list.
    // The settle() below delivers the list and the switch is then made at once.
    EXPECT_TRUE(switcher().opening());
    settle();
    EXPECT_EQ(front(), "Inbox");
    EXPECT_EQ(focused(), inbox.element());
    EXPECT_EQ(logged(delegate_).filter("窗口切换：快速切换：浮层未显示，激活CommandTab，").size(), 1);
}

TEST_F(WindowSwitcherScenarioTest, CommandGraveCyclesTheFrontApplicationsWindows) {
    // Activating Mail brings up Inbox, the one of its two windows used last.
    mail.activate();
    settle();
    ASSERT_EQ(front(), "Inbox");
    chord(Grave, 1);
    settle();
    EXPECT_EQ(front(), "Draft");
    // Draft is now the most recent and Inbox the one before it, so the same chord leads back.
    chord(Grave, 1);
    settle();
    EXPECT_EQ(front(), "Inbox");
    EXPECT_EQ(logged(delegate_).filter("窗口切换：切换核对：当前应用快捷键").size(), 2);
}

TEST_F(WindowSwitcherScenarioTest, QuickPressesAreAllCarriedOutAndTheSixtyFifthQueuedIsDropped) {
    QList<qint32> activated;
    LYNotificationCenter &workspace = LYPlatform().workspace().notificationCenter();
    const auto token =
        workspace.addObserver(LYWorkspaceDidActivateApplication, nullptr, [&](const LYNotification &notice) {
            activated << notice.userInfo.value(LYWorkspaceApplicationPIDKey).toInt();
        });
    // Without settle() between them, the first chord opens the switcher and the other 39 wait.
    // Each one in turn goes to the window used before, so Inbox and Album alternate: even turns
    // activate Mail, odd ones Photos, and after 40 Album is in front again.
    for (int i = 0; i < 40; ++i)
        chord(Tab, 1);
    settle();
    // Asserted, because the loop below reads 40 entries.
    ASSERT_EQ(activated.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(activated[i], i % 2 == 0 ? mail.pid() : photos.pid()) << i;

    activated.clear();
    // Of 66 chords one is opening, 64 wait and the last is dropped. The 65 carried out are an odd
    // number, so starting from Album they end at Inbox.
    for (int i = 0; i < 66; ++i)
        chord(Tab, 1);
    EXPECT_EQ(switcher().queuedPresses(), 64) << "one opening and 64 waiting; the 65th was dropped";
    settle();
    // The observer writes to a local list, so it is removed before that list goes out of scope.
    workspace.removeObserver(token);
    EXPECT_EQ(activated.size(), 65);
    EXPECT_EQ(front(), "Inbox");
}

TEST_F(WindowSwitcherScenarioTest, EscapeRestoresTheOriginalWindowAndRecordsNothing) {
    // A copy, so that later uses cannot change it.
    const WindowUseRecords before = switcher().history().recent();
    events.inject(SimFlagsChanged(Command));
    events.inject(SimKeyDown(Tab, Command));
    events.inject(SimKeyUp(Tab, Command));
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    settle();
    EXPECT_EQ(front(), "Inbox") << "live preview";
    EXPECT_EQ(dock.cancels, 1) << "the switcher took the overlay";
    EXPECT_TRUE(dimmer.switcherActive);

    // Escape arrives with Command still down. The release afterwards finds the switcher cancelled
    // and must not choose a window.
    events.inject(SimKeyDown(Escape, Command));
    events.inject(SimKeyUp(Escape, Command));
    events.inject(SimFlagsChanged(0));
    settle();
    // Moving the clock gives timed work the chance to run before the history is compared, so a
    // late record of the previewed window would show up.
    dispatch().advance(1);
    settle();
    EXPECT_EQ(front(), "Album");
    EXPECT_EQ(focused(), album.element());
    EXPECT_FALSE(dimmer.switcherActive);
    EXPECT_EQ(logged(delegate_).filter("窗口切换：窗口切换已取消").size(), 1);
    const WindowUseRecords after = switcher().history().recent();
    // Equal sizes are asserted first, as the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].window, before[i].window) << i;
}

TEST_F(WindowSwitcherScenarioTest, SecureInputCancelsTheSwitcher) {
    events.inject(SimFlagsChanged(Command));
    events.inject(SimKeyDown(Tab, Command));
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    ASSERT_TRUE(switcher().isVisible());
    session.setSecureInput(true);
    // No queue is run between this event and the check, so the switcher must have ended by the
    // time the key event returns.
    events.inject(SimKeyUp(Tab, Command));
    EXPECT_FALSE(switcher().interactionActive());
    session.setSecureInput(false);
    // The switcher is already cancelled, so this release selects nothing and Album stays in front.
    events.inject(SimFlagsChanged(0));
    settle();
    EXPECT_EQ(front(), "Album");
}

TEST_F(WindowSwitcherScenarioTest, MenuCommandsOpenTheSwitcherOnlyWhileNoOperationRuns) {
    // The same command is sent twice with only the busy flag changed, so the flag alone accounts
    // for the different outcome.
    delegate_.state().busy = true;
    delegate_.workspace()->commands().showAllWindows();
    EXPECT_FALSE(switcher().opening());
    delegate_.state().busy = false;
    delegate_.workspace()->commands().showAllWindows();
    EXPECT_TRUE(switcher().opening());
    // Ends the opening, which would otherwise still be pending when the fixture is torn down.
    switcher().cancel();
}

// A delegate torn down without the termination road (a test's end, an
// exception unwinding) while the switcher is open: stopping the switcher
// talks to the overlay arbitration, which must not reach a dimmer already gone.
class SwitcherTeardownTest : public DelegateScenarioFixture {};

TEST_F(SwitcherTeardownTest, ADelegateLeftWithTheSwitcherOpenStopsItBeforeTheDimmerGoes) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    QJsonObject settings = WSDefaultSettings();
    settings["enabled"] = true;
    const QString path = LYDataFile(LYWindowSwitcherFileName);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(settings).toJson());
    file.close();
    LYRecentWindows world{desktop()};
    // Held by pointer so that the test can destroy it midway, while the windows and the fixture
    // live on. The real dimmer stays in place, since its lifetime is what matters here.
    auto delegate = std::make_unique<QYAppDelegate>();
    delegate->applicationDidFinishLaunching();
    dispatch().advance(1);
    dispatch().runUntilIdle();
    events.inject(SimFlagsChanged(Command));
    events.inject(SimKeyDown(Tab, Command));
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    dispatch().runUntilIdle();
    // Makes sure the switcher really is open; otherwise the teardown below would prove nothing.
    ASSERT_TRUE(delegate->windowSwitcher()->interactionActive());
    // Destroyed with Command down and without applicationWillTerminate. No expectation follows:
    // the test passes if the teardown and the event after it run through.
    delegate.reset();
    // Sent with the delegate gone, so it also exercises the event stream after the program's side
    // has been torn down.
    events.inject(SimFlagsChanged(0));
}

} // namespace
