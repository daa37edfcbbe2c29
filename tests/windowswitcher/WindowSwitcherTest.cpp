/*
 * Runs the window switcher from key press to activated window on a simulated desktop, where queued
 * work and timers run when a test asks for them. launch() writes the settings, builds the switcher
 * with a counting panel and a hot key stub, and prepares a known order of use. Tests then hand key
 * events to handleGlobalEvent, run queued work with settle() and let time pass with
 * dispatch().advance(). To see the panel a test presses, settles and advances by FirstPageWait;
 * the fast switch, lost release and timeout cases come from leaving out or reordering one of these
 * steps.
 */
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimWindow.h"
#include "support/LYRecentWindows.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYSwitcherPanel.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr quint16 Tab = 48, Escape = 53, Return = 36, PageUp = 116, PageDown = 121;
constexpr quint64 Command = LYEventFlagCommand, Shift = LYEventFlagShift;

// The panel, counting how often it was shown and brought to the front; its
// pages hold pageSize cards when that is set.
class CountingPanel : public LYSwitcherPanel {
  public:
    // The counters are references to the fixture's fields, so a test can read them without
    // reaching the panel, which is handed over to the switcher.
    CountingPanel(LYWindowSwitcher &switcher, int &shown, int &fronted, int pageSize)
        : LYSwitcherPanel(switcher), shown_(shown), fronted_(fronted), pageSize_(pageSize) {}
    void show() override {
        ++shown_;
        LYSwitcherPanel::show();
    }
    void bringToFront() override {
        ++fronted_;
        LYSwitcherPanel::bringToFront();
    }
    int pageSize() const override { return pageSize_ > 0 ? pageSize_ : LYSwitcherPanel::pageSize(); }

  private:
    int &shown_;
    int &fronted_;
    int pageSize_;
};

// A registered hot key service that registers nothing and owns no key.
class PressingHotkeys : public LYWindowHotkeys {
  public:
    void configure(const QJsonObject &, bool) override {}
    // Owning no key leaves Command-Tab to the events passed to handleGlobalEvent; a test that
    // wants a registered press calls onPress itself.
    bool ownsKey(quint16, quint64) const override { return false; }
    void stop() override {}
};

// The switcher, enabled, on the simulated desktop: four windows of three
// applications used in the order Notes' List, Mail's Draft, Mail's Inbox,
// Photos' Album (in front). Keys are handed to it as the event hub would.
class WindowSwitcherTest : public LYTestFixture {
  protected:
    WindowSwitcherTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)}); }
    ~WindowSwitcherTest() override {
        // log, visibility and the panel counters are declared after switcher and would be
        // destroyed before it. Resetting it here keeps its callbacks away from dead members.
        switcher.reset();
        events.setModifierFlags(0);
    }

    // Can be called again within a test: the file is rewritten and a new switcher takes the place
    // of the old one.
    void launch(const QJsonObject &changes = {}) {
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        // A change replaces a top-level key as a whole, so a new "all" must carry all its fields;
        // allTrigger() sees to that.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            settings[it.key()] = it.value();
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
        // Closing writes out the buffered bytes before the switcher reads the file.
        file.close();
        LYWindowSwitcher::Parts parts;
        parts.makePresenter = [this](LYWindowSwitcher &owner) {
            return std::make_unique<CountingPanel>(owner, panelShown, panelFronted, pageSize);
        };
        parts.makeHotkeys = [this] {
            auto made = std::make_unique<PressingHotkeys>();
            // The switcher takes the ownership; this pointer is only for calling onPress and is
            // good as long as the switcher keeps the service.
            hotkeys = made.get();
            return made;
        };
        switcher = std::make_unique<LYWindowSwitcher>(path(), std::move(parts));
        // The callbacks are set before start(), so that lines logged while starting are caught
        // too.
        switcher->onDiagnostic = [this](const QString &line) { log << line; };
        switcher->onVisibilityChanged = [this](bool visible) { visibility << visible; };
        switcher->start();
        settle();
        world.use([this] { settle(); });
        // Tests count on four windows in the history. A failure here returns from launch() only,
        // not from the test.
        ASSERT_EQ(switcher->history().recent().size(), 4);
    }
    QString path() const { return home() + "/window-switcher.json"; }
    // Begins with the default trigger and changes single fields, because launch() would otherwise
    // drop the ones not named.
    static QJsonObject allTrigger(std::initializer_list<std::pair<QString, QJsonValue>> changes) {
        QJsonObject trigger = WSDefaultSettings().value("all").toObject();
        for (const auto &[key, value] : changes)
            trigger[key] = value;
        return QJsonObject{{"all", trigger}};
    }

    // Work on one queue may post to another, so the passes repeat until one finds nothing to do in
    // any of the three. Tests that need time to pass call advance() themselves.
    void settle() {
        while (dispatch().drain(CatalogQueue) + dispatch().drain(HistoryQueue) + dispatch().runUntilIdle())
            ;
    }
    // Returns true when the switcher swallowed the event, so that it would not reach the
    // application in front. The flags are also set on the event tap, because the switcher can
    // check the held modifiers without an event.
    bool key(quint32 type, quint16 code, quint64 flags) {
        events.setModifierFlags(flags);
        InputEvent event = type == LYEventKeyDown ? SimKeyDown(code, flags) : SimKeyUp(code, flags);
        return switcher->handleGlobalEvent(event, type);
    }
    bool press(quint16 code, quint64 flags = Command) { return key(LYEventKeyDown, code, flags); }
    void releaseModifiers() {
        events.setModifierFlags(0);
        switcher->handleGlobalEvent(SimFlagsChanged(0), LYEventFlagsChanged);
    }
    QString frontTitle() { return world.front(); }
    QStringList cards() const {
        QStringList titles;
        for (const LYWindowItemRef &item : switcher->items())
            titles << item->title;
        return titles;
    }
    // Matches the start of a line only, since details such as window counts or times may follow;
    // counting shows that a line came exactly once.
    int logged(const QString &start) const {
        return int(std::count_if(log.begin(), log.end(),
                                 [&](const QString &line) { return line.startsWith(start); }));
    }

    // drain() picks a queue by its label, so these strings must equal the labels the switcher's
    // queues carry.
    static inline const QString CatalogQueue = QStringLiteral("local.lanye.window-catalog.ax");
    static inline const QString HistoryQueue = QStringLiteral("local.lanye.window-focus-history");
    // Must stay above the references below, which are bound to its members in declaration order.
    LYRecentWindows world{desktop()};
    SimApplication &notes = world.notes, &mail = world.mail, &photos = world.photos;
    SimWindow &list = world.list, &inbox = world.inbox, &draft = world.draft, &album = world.album;
    SimEventTap &events = desktop().eventTap();
    std::unique_ptr<LYWindowSwitcher> switcher;
    PressingHotkeys *hotkeys = nullptr;
    int panelShown = 0;
    int panelFronted = 0;
    int pageSize = 0; // the panel's own when 0
    QStringList log;
    QList<bool> visibility;
};

TEST_F(WindowSwitcherTest, HeldCommandTabStepsByRecentUseAndTheReleaseActivates) {
    launch();
    EXPECT_TRUE(press(Tab));
    EXPECT_TRUE(switcher->opening());
    // The press is taken at once, but the panel waits until the list has been read.
    EXPECT_EQ(panelShown, 0);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    ASSERT_TRUE(switcher->isVisible());
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox", "Draft", "List"}));
    // Index 0 is the window in front, so the opening press already selects the one used before it.
    EXPECT_EQ(switcher->selected(), 1);
    EXPECT_EQ(log.filter("首帧窗口 4，缩略图 0").size(), 1);

    // From 1 the selection goes to 2, back to 1 with Shift, and to 2 again, which is Draft.
    EXPECT_TRUE(press(Tab));
    EXPECT_TRUE(press(Tab, Command | Shift)) << "the reverse";
    EXPECT_TRUE(press(Tab));
    EXPECT_EQ(switcher->selected(), 2);
    EXPECT_TRUE(key(LYEventKeyUp, Tab, Command)) << "its down was swallowed";
    releaseModifiers();
    EXPECT_TRUE(switcher->committing());
    settle();
    EXPECT_EQ(frontTitle(), "Draft");
    EXPECT_EQ(desktop().frontmostPID(), mail.pid());
    EXPECT_FALSE(switcher->interactionActive());
    EXPECT_EQ(visibility.mid(visibility.size() - 2), (QList<bool>{true, false}));
    EXPECT_EQ(logged("切换核对：CommandTab，源=其他应用，目标=其他应用，焦点=已确认，前台=目标应用"), 1);
    // This line belongs to switches made without the panel, and here it was shown.
    EXPECT_EQ(logged("快速切换"), 0);
}

TEST_F(WindowSwitcherTest, ReleaseBeforeTheListIsReadySwitchesWithoutThePanel) {
    launch();
    album.setTitle("Album 2"); // the stored list no longer matches: the opening scans
    press(Tab);
    // Two presses before the list exists still count as two steps: from Album past Inbox to Draft.
    press(Tab);
    releaseModifiers();
    EXPECT_TRUE(switcher->opening()) << "the release waits for the list";
    settle();
    EXPECT_EQ(frontTitle(), "Draft");
    EXPECT_EQ(panelShown, 0);
    EXPECT_EQ(logged("快速切换：浮层未显示，激活CommandTab，"), 1);
    // The Tab up of the swallowed ⌘Tab never reaches Mail.
    EXPECT_TRUE(key(LYEventKeyUp, Tab, 0));
    // There were two downs but one up to swallow: a held key is remembered once, not once per
    // press, so a second up passes through.
    EXPECT_FALSE(key(LYEventKeyUp, Tab, 0));
}

TEST_F(WindowSwitcherTest, ModifierCheckEndsAFastSwitchWhoseReleaseWasLost) {
    launch();
    press(Tab);
    events.setModifierFlags(0); // no modifier event reaches the switcher
    settle();
    // Without a release event, only the switcher's own look at the modifiers can end the session;
    // a tenth of a second must be enough for it.
    dispatch().advance(0.1);
    settle();
    EXPECT_EQ(frontTitle(), "Inbox");
    EXPECT_EQ(panelShown, 0);
}

// Each press goes to the window used before the current one, so the front swaps between Inbox and
// Album: Mail for even i, Photos for odd i, and Photos last.
TEST_F(WindowSwitcherTest, FortyQuickPressesAreCarriedOutInOrder) {
    launch();
    QList<qint32> activated;
    // The final front window would not show a lost or swapped step, so each activation is recorded
    // as it is announced.
    const auto token = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceDidActivateApplication, nullptr, [&](const LYNotification &notice) {
            activated << notice.userInfo.value(LYWorkspaceApplicationPIDKey).toInt();
        });
    for (int i = 0; i < 40; ++i) {
        press(Tab);
        releaseModifiers();
    }
    // The first press is already opening; the other 39 wait for their turn.
    EXPECT_EQ(switcher->queuedPresses(), 39);
    settle();
    // Removed before the ASSERT, which could leave the test early while the observer still refers
    // to the local list.
    LYPlatform().workspace().notificationCenter().removeObserver(token);
    ASSERT_EQ(activated.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(activated[i], i % 2 == 0 ? mail.pid() : photos.pid()) << i;
    EXPECT_EQ(logged("快速切换"), 40);
    EXPECT_EQ(panelShown, 0);
    EXPECT_EQ(switcher->history().recent().value(0).pid, photos.pid());
}

TEST_F(WindowSwitcherTest, QueueHoldsSixtyFourPressesAndCancelDropsThem) {
    launch();
    // The first press opens and 64 wait, which makes 65; the 66th finds the queue full and is
    // dropped.
    for (int i = 0; i < 66; ++i) {
        press(Tab);
        releaseModifiers();
    }
    EXPECT_EQ(switcher->queuedPresses(), LYWindowSwitcher::MaximumQueuedPresses);
    switcher->cancel();
    EXPECT_EQ(switcher->queuedPresses(), 0);
    settle();
    // The cancel also ends the opening under way, so not even the first press switches.
    EXPECT_EQ(frontTitle(), "Album");
}

TEST_F(WindowSwitcherTest, EscapeRestoresTheLivePreviewedWindowAndRecordsNothing) {
    launch(allTrigger({{"live", true}}));
    // Taken before the previews, which bring windows to the front but must not count as use.
    const WindowUseRecords before = switcher->history().recent();
    press(Tab);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    settle();
    EXPECT_EQ(frontTitle(), "Inbox") << "live preview";
    press(Tab);
    settle();
    EXPECT_EQ(frontTitle(), "Draft");
    EXPECT_TRUE(press(Escape));
    settle();
    // Gives delayed work a chance to run, so that a late activation would show up in the checks
    // below.
    dispatch().advance(1);
    settle();
    EXPECT_EQ(frontTitle(), "Album");
    EXPECT_FALSE(switcher->interactionActive());
    EXPECT_EQ(logged("窗口切换已取消"), 1);
    EXPECT_EQ(logged("切换核对"), 0);
    ASSERT_EQ(switcher->history().recent().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(switcher->history().recent()[i].window, before[i].window) << i;
}

TEST_F(WindowSwitcherTest, StickyPanelStaysAfterTheReleaseUntilReturn) {
    launch(allTrigger({{"sticky", true}}));
    press(Tab, Command | Shift);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    // Stepping back from 0 wraps round to the last of the four cards, List.
    EXPECT_EQ(switcher->selected(), 3) << "backwards from the front window";
    releaseModifiers();
    EXPECT_TRUE(switcher->isVisible());
    // Once the modifiers are up, the panel takes plain keys; here Return commits the selection.
    EXPECT_TRUE(press(Return, 0)) << "the panel's own keys";
    settle();
    EXPECT_EQ(frontTitle(), "List");
}

TEST_F(WindowSwitcherTest, MenuOpeningSelectsTheWindowBeforeTheFrontOne) {
    launch();
    switcher->showCurrentApplication();
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    EXPECT_EQ(cards(), QStringList{"Album"});
    switcher->cancel();
    // Mail comes to the front, so Album is now the window used before and should be selected.
    mail.activate();
    settle();
    switcher->showAll();
    settle();
    // Long enough for a check of the modifiers to run; a session opened from the menu must not
    // take their absence as a release.
    dispatch().advance(1);
    EXPECT_TRUE(switcher->isVisible()) << "no modifier to release";
    EXPECT_EQ(switcher->items().value(switcher->selected())->title, "Album");
    switcher->commit();
    settle();
    EXPECT_EQ(frontTitle(), "Album");
    EXPECT_EQ(logged("切换核对：菜单"), 1);
}

TEST_F(WindowSwitcherTest, OpeningAndActivationTimeOut) {
    launch();
    // The changed title makes the stored list useless, so the opening depends on a scan that
    // cannot finish before settle().
    album.setTitle("Album 2");
    press(Tab);
    dispatch().advance(LYWindowSwitcher::OpeningTimeout + 0.5); // the list is never read
    EXPECT_FALSE(switcher->opening());
    EXPECT_EQ(logged("窗口准备超时，已退出切换并释放遮罩保持"), 1);

    switcher->showAll();
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    switcher->commit();
    ASSERT_TRUE(switcher->committing());
    // settle() is left out after commit(), so the activation's answer is still waiting when the
    // time runs out.
    dispatch().advance(LYWindowSwitcher::CommitTimeout + 0.5); // the activation never answers
    EXPECT_FALSE(switcher->interactionActive());
    EXPECT_EQ(logged("窗口激活超时，已退出切换并释放遮罩保持"), 1);
    // Only now does the answer arrive, and the ended session must not log it as a completed
    // switch.
    settle();
    EXPECT_EQ(logged("切换核对"), 0) << "the late answer is dropped";
}

// The first session begins with a key event and ends with secure input; the second begins through
// the hot key stub and must go on under the same call.
TEST_F(WindowSwitcherTest, SecureInputEndsATapSessionButNotARegisteredOne) {
    launch(allTrigger({{"sticky", true}}));
    press(Tab);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    ASSERT_TRUE(switcher->isVisible());
    desktop().session().setSecureInput(true);
    switcher->cancelForSecureInput();
    EXPECT_FALSE(switcher->interactionActive());

    hotkeys->onPress("all", 1, false);
    EXPECT_TRUE(switcher->opening());
    switcher->cancelForSecureInput();
    // Secure input is still on, so the session also has to outlast a regular health tick.
    dispatch().advance(LYWindowSwitcher::HealthInterval);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    EXPECT_TRUE(switcher->isVisible());
    switcher->commit();
    settle();
    EXPECT_EQ(frontTitle(), "Inbox");
}

// However the session ends, the up of a key whose down was swallowed never
// reaches the application that comes to the front.
TEST_F(WindowSwitcherTest, KeyUpsOfSwallowedKeysStaySwallowedAfterACancel) {
    // The rows are built before launch() but called after it; they reach switcher through the
    // fixture, so they find the one launch() made.
    const struct {
        const char *name;
        std::function<void()> cancel;
    } rows[] = {
        {"Escape in the panel", [&] { EXPECT_TRUE(press(Escape)); }},
        {"the shell's cancel", [&] { switcher->cancel(); }},
        {"secure input",
         [&] {
             desktop().session().setSecureInput(true);
             switcher->cancelForSecureInput();
             // Switched off again so that the key ups that follow are judged without it.
             desktop().session().setSecureInput(false);
         }},
    };
    launch(allTrigger({{"sticky", true}}));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(press(Tab));
        settle();
        dispatch().advance(LYWindowSwitcher::FirstPageWait);
        ASSERT_TRUE(switcher->isVisible());
        row.cancel();
        EXPECT_FALSE(switcher->interactionActive());
        EXPECT_TRUE(key(LYEventKeyUp, Tab, Command));
        EXPECT_FALSE(key(LYEventKeyUp, Tab, Command)) << "once";
        // In the first row the Escape down was swallowed as well; its up is used up here so that
        // it does not carry over into the next row.
        key(LYEventKeyUp, Escape, Command);
        releaseModifiers();
    }
}

// Window actions from the shown panel: a closed or minimized window leaves
// the cards, a hidden or quit application takes all its cards along, and the
// selection stays within what is left; a refusal is shown in the panel, and
// after an action that keeps the cards the panel comes to the front again.
TEST_F(WindowSwitcherTest, PanelActionsRemoveTheirCardsAndKeepTheSelectionWithin) {
    launch(allTrigger({{"sticky", true}}));
    press(Tab);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    releaseModifiers();
    ASSERT_EQ(cards(), (QStringList{"Album", "Inbox", "Draft", "List"}));
    // Selects a card, runs the action on it and lets the result arrive, so the checks see the
    // updated cards.
    const auto act = [&](int index, const QString &action) {
        switcher->select(index, false);
        switcher->execute(action);
        settle();
    };

    act(3, "close");
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox", "Draft"}));
    // Index 3 no longer exists among three cards, so the selection moves back to 2.
    EXPECT_EQ(switcher->selected(), 2) << "the last card that is left";
    act(2, "minimize");
    EXPECT_TRUE(draft.isMinimized());
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox"}));
    EXPECT_EQ(switcher->selected(), 1);

    // Reading the close button fails from here on, so closing is refused: Inbox keeps its card and
    // the panel shows the reason.
    inbox.setAttributeError("AXCloseButton", -25205);
    act(1, "close");
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox"}));
    EXPECT_EQ(switcher->message(), "该窗口没有可用的关闭按钮。");
    // Counted just before the action, since earlier ones may have brought the panel forward too.
    const int fronted = panelFronted;
    act(1, "maximize");
    EXPECT_EQ(panelFronted, fronted + 1);
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox"}));

    act(1, "hideApp");
    EXPECT_TRUE(mail.isHidden());
    EXPECT_EQ(cards(), QStringList{"Album"});
    EXPECT_EQ(switcher->selected(), 0);
    act(0, "quitApp");
    EXPECT_TRUE(cards().isEmpty());
    // With no cards left, 0 points at nothing, so the selection must not be used as an index
    // without checking the cards.
    EXPECT_EQ(switcher->selected(), 0);
    EXPECT_TRUE(switcher->isVisible()) << "the panel stays until it is closed";
}

// Page Up and Page Down select the first card of the page before or after,
// and go no further than the first and the last page.
TEST_F(WindowSwitcherTest, PageKeysTurnToTheFirstCardOfAPageWithinThePages) {
    // Set before launch(), because the panel gets the size when it is made. Four cards then form
    // two pages, 0 to 2 and 3 alone.
    pageSize = 3;
    launch(allTrigger({{"sticky", true}}));
    press(Tab);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    releaseModifiers();
    ASSERT_EQ(switcher->selected(), 1);
    const struct {
        quint16 key;
        int selected;
    } steps[] = {{PageUp, 1}, {PageDown, 3}, {PageDown, 3}, {PageUp, 0}};
    for (const auto &step : steps) {
        EXPECT_TRUE(press(step.key, 0));
        EXPECT_EQ(switcher->selected(), step.selected) << step.key;
    }
}

// Windows the exclusions name never become cards: every window of an
// application named with an empty title, and a window whose title matches.
TEST_F(WindowSwitcherTest, ExclusionsKeepTheirWindowsOutOfTheOpening) {
    // "DRAFT" with match 1 also catches "Draft", so case is ignored. launch() still finds four
    // windows in the history: the exclusions apply to the cards, not to the record of use.
    launch({{"exclusions",
             QJsonArray{QJsonObject{{"bundleID", "com.example.Notes"}, {"title", ""}, {"match", 0}},
                        QJsonObject{{"bundleID", "com.example.Mail"}, {"title", "DRAFT"}, {"match", 1}}}}});
    press(Tab);
    settle();
    dispatch().advance(LYWindowSwitcher::FirstPageWait);
    EXPECT_EQ(cards(), (QStringList{"Album", "Inbox"}));
}

// With "moveCursor" the pointer lands in the middle of the window switched to.
TEST_F(WindowSwitcherTest, MoveCursorPutsThePointerOnTheActivatedWindow) {
    for (const bool moveCursor : {false, true}) {
        SCOPED_TRACE(moveCursor ? "on" : "off");
        launch({{"moveCursor", moveCursor}});
        // A known starting point, so that with the setting off the test can tell that the pointer
        // stayed put.
        events.warpPointer(QPointF(5, 5));
        press(Tab);
        releaseModifiers();
        settle();
        ASSERT_EQ(frontTitle(), "Inbox");
        EXPECT_EQ(events.pointerLocation(), moveCursor ? inbox.frame().center() : QPointF(5, 5));
        // Puts Album in front again after the switch to Inbox.
        world.use([this] { settle(); });
    }
}

TEST_F(WindowSwitcherTest, SleepBetweenHealthTicksEndsTheSession) {
    launch(allTrigger({{"sticky", true}}));
    press(Tab);
    settle();
    dispatch().advance(3 * LYWindowSwitcher::HealthInterval);
    ASSERT_TRUE(switcher->isVisible()) << "ticks on time change nothing";
    // The machine sleeps for longer than HealthGap between two ticks; the session ends when the
    // next tick runs and finds the gap.
    dispatch().sleepMachine(LYWindowSwitcher::HealthGap + 1);
    dispatch().advance(LYWindowSwitcher::HealthInterval);
    EXPECT_FALSE(switcher->interactionActive());
}

TEST_F(WindowSwitcherTest, LockedScreenOrLostSessionOpensNothing) {
    launch();
    desktop().session().lockScreen();
    // False means the key is not swallowed while the screen is locked.
    EXPECT_FALSE(press(Tab));
    EXPECT_FALSE(switcher->opening());
    // Unlocked first, so that only the lost session can keep showAll() from opening.
    desktop().session().unlockScreen();
    switcher->setSessionAvailable(false);
    switcher->showAll();
    EXPECT_FALSE(switcher->opening());
}

} // namespace
