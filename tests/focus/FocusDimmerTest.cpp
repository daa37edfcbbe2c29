#include "focus/FocusWorld.h"
#include "platform/Accessibility.h"
#include "platform/sim/SimSession.h"

#include "base/LYActivationNotices.h"
#include "platform/InputEvent.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "ui/QYOwnWindow.h"

#include <QJsonArray>
#include <memory>

namespace {

using State = FDPlanRecorder::State;

class FocusDimmerTest : public FocusWorld {};

// Each focus change in the two-display world gives the plan: the focused
// window's context anchored on it, every other context on its own lead (the
// laptop's hidden Space too, so its panel is ready when it shows).
TEST_F(FocusDimmerTest, EveryFocusChangeGivesThePlanOfTheNewFocus) {
    started();
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), *viewerWindow)}));
    EXPECT_EQ(lines, QStringList{FocusShownText});

    viewer.activate();
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), *viewerWindow)}));
    EXPECT_EQ(dimmer->contextLeads().leads().value(externalShown()), viewerWindow->number());

    // A window of the editor opens on the external display in front of the
    // viewer, which keeps the focus.
    SimWindow &palette = editor.addWindow({.title = "Palette", .frame = QRectF(1700, 200, 300, 300)});
    dimmer->windowServerChanged(false, true);
    dispatch().advance(0.01);
    settle();
    EXPECT_EQ(recorder->plan().last(), under(externalShown(), *viewerWindow));

    // The editor's palette takes the focus: the laptop keeps its remembered document.
    editor.activate();
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), palette)}));

    // The laptop shows its other Space: its contexts keep their keys.
    spaces().switchTo(otherSpace);
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), palette)}));
    EXPECT_FALSE(recorder->screens()[0].current());
    EXPECT_TRUE(recorder->screens()[1].current());

    // The document moves to the external display and takes the focus.
    document->setFrame(QRectF(1800, 300, 800, 600));
    editor.focus(*document);
    dimmer->windowServerChanged(false, true);
    dispatch().advance(0.01);
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopOther(), *hidden), under(externalShown(), *document)}));
    EXPECT_EQ(lines, QStringList{FocusShownText}) << "one status line for all of it";
}

TEST_F(FocusDimmerTest, AfterStopNothingRunsAndStartBuildsItAgain) {
    started();
    dimmer->windowGeometryDidChange();
    ASSERT_EQ(readsWaiting(), 1);
    const quint64 ticks = dimmer->periodicTicks();
    dimmer->windowServerChanged(false, true);
    dimmer->stop();
    EXPECT_EQ(recorder->state(), State::Discarded);
    EXPECT_EQ(lines.last(), "专注遮罩已停止");
    EXPECT_EQ(dispatch().timerCount(), 0);

    const int renders = recorder->renders();
    dispatch().advance(10);
    settle();
    EXPECT_EQ(recorder->renders(), renders) << "the late result does nothing";
    EXPECT_EQ(dimmer->periodicTicks(), ticks);
    EXPECT_EQ(readsWaiting(), 0);
    viewer.activate();
    spaces().switchTo(otherSpace);
    dispatch().runUntilIdle();
    EXPECT_EQ(readsWaiting(), 0) << "no observer is left";
    EXPECT_EQ(recorder->state(), State::Discarded);

    dimmer->start();
    settle();
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(lines.last(), FocusShownText);

    // Going away with a read in flight.
    dimmer->windowGeometryDidChange();
    dimmer.reset();
    settle();
}

// The events that can move the focus keep what is shown and read again at
// once; only what they outdate changes.
TEST_F(FocusDimmerTest, EventsReadAgainAndKeepWhatIsShown) {
    started();
    const int renders = recorder->renders();
    quint64 generation = dimmer->generation();
    viewer.activate();
    dispatch().runUntilIdle();
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(recorder->renders(), renders);
    EXPECT_EQ(readsWaiting(), 1) << "the switch is read at once";
    EXPECT_GT(dimmer->generation(), generation);
    settle();

    // A display renamed changes no geometry: a pending click would survive.
    quint64 epoch = dimmer->pointerEpoch();
    desktop().renameDisplay(external, "Studio");
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer->pointerEpoch(), epoch);
    EXPECT_EQ(readsWaiting(), 1);
    settle();
    desktop().moveDisplay(external, QPointF(1512, 200));
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer->pointerEpoch(), epoch + 1);
    settle();

    // A hidden application's cached state goes first, on the read queue.
    ASSERT_TRUE(dimmer->windowOwnerStates()->contains(editor.pid()));
    editor.hide();
    dispatch().runUntilIdle();
    EXPECT_EQ(readsWaiting(), 2) << "the removal, then the read";
    settle();
    EXPECT_TRUE(dimmer->windowOwnerStates()->value(editor.pid()).hidden)
        << "read afresh within the 2 s its state would otherwise have lasted";
    generation = dimmer->generation();
    desktop().launchApplication({"com.three", "Third"});
    dispatch().runUntilIdle();
    EXPECT_EQ(dimmer->generation(), generation) << "a launch only forgets";
    EXPECT_EQ(readsWaiting(), 1);
}

// A window moved by the quick layout gives the next read a fresh focus
// cache; the read in flight keeps writing into the old one.
TEST_F(FocusDimmerTest, AWindowMovedGivesTheNextReadAFreshFocusCache) {
    started();
    dimmer->windowGeometryDidChange();
    const std::shared_ptr<FDFocusCache> old = dimmer->focusCache();
    old->pid = 0;
    dimmer->windowGeometryDidChange();
    EXPECT_NE(dimmer->focusCache(), old);
    dispatch().drain(LYFocusDimmer::kReadQueueLabel);
    EXPECT_EQ(old->id, document->number()) << "the read in flight matched into its own cache";
    EXPECT_EQ(dimmer->focusCache()->pid, 0);
    settle();
    dispatch().advance(0.1); // with window-server events the stale result asks for a refresh
    settle();
    EXPECT_EQ(dimmer->focusCache()->id, document->number());
}

// A focus that cannot be read is tolerated for 0.35 s of uptime before the
// panels go; a step of the wall clock changes nothing.
TEST_F(FocusDimmerTest, AnUnreadableFocusIsToleratedBrieflyWhateverTheWallClockDoes) {
    QJsonObject settings = FDDefaultSettings();
    settings["independentScreens"] = false;
    writeSettings(true, settings);
    started();
    ASSERT_EQ(recorder->state(), State::Shown);
    ASSERT_EQ(lines, QStringList{"已启用专注遮罩 · 65% · 突出当前焦点窗口"});

    // The first failed read starts the grace; the timer keeps reading.
    editor.clearFocus();
    dimmer->windowGeometryDidChange();
    settle();
    const auto timerRead = [this] {
        dispatch().advance(kFDFastInterval);
        settle();
    };
    dispatch().advanceWall(3600);
    timerRead();
    dispatch().advanceWall(-7200);
    timerRead();
    EXPECT_EQ(recorder->state(), State::Shown) << "0.30 s";
    EXPECT_EQ(lines.size(), 1);
    timerRead();
    EXPECT_EQ(recorder->state(), State::Withdrawn) << "0.45 s";
    EXPECT_EQ(lines.last().toStdString(), "暂时读不到焦点窗口，已撤下遮罩");

    editor.focus(*document);
    timerRead();
    EXPECT_EQ(recorder->state(), State::Shown);
}

TEST_F(FocusDimmerTest, UnreadableSettingsKeepItPausedAndTheFileUntouched) {
    LYWriteTestFile(LYDataFile(LYFocusFileName), "{broken");
    started();
    EXPECT_FALSE(dimmer->isEnabled());
    EXPECT_EQ(recorder->state(), State::Hidden);
    EXPECT_EQ(dimmer->statusSummary(), "专注设置文件无法读取，已停止遮罩并保留原文件。");
    EXPECT_TRUE(lines.isEmpty()) << "the first status is the warning itself";
    dimmer->toggleEnabled();
    EXPECT_FALSE(dimmer->isEnabled());
    EXPECT_EQ(LYReadTestFile(LYDataFile(LYFocusFileName)), "{broken");
}

// Losing the session hides the panels and suspends the presentation once;
// the dimmer comes back by itself when the session is usable again.
TEST_F(FocusDimmerTest, ALostSessionSuspendsOnceAndComesBackByItself) {
    started();
    desktop().session().lockScreen();
    dimmer->windowGeometryDidChange();
    EXPECT_TRUE(dimmer->isPresentationSuspended());
    EXPECT_EQ(recorder->state(), State::Hidden);
    dispatch().advance(2);
    EXPECT_EQ(suspensions, 1);
    EXPECT_EQ(lines.count("锁屏或休眠期间已撤下遮罩"), 1);
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDSteadyInterval) << "paused: 0.5 s";

    desktop().session().unlockScreen();
    dispatch().advance(0.5);
    settle();
    dispatch().advance(0.2); // the read the return started is stale: the next refresh reads again
    settle();
    EXPECT_FALSE(dimmer->isPresentationSuspended());
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(lines.last(), FocusShownText);
}

TEST_F(FocusDimmerTest, TheTimerIsFastWhileReadingSlowWhenPausedAndIdleWhenDisabled) {
    started();
    EXPECT_GT(dimmer->steadyPlanStartedAt(), 0);
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDFastInterval)
        << "without window-server events the picture is never steady enough for 0.5 s";
    const quint64 creations = dimmer->maintenance().creations();
    dispatch().advance(3);
    settle();
    EXPECT_EQ(dimmer->maintenance().creations(), creations) << "one timer while the interval holds";

    LYError error;
    ASSERT_TRUE(dimmer->store().setEnabled(false, &error));
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDIdleInterval);
    ASSERT_TRUE(dimmer->store().setEnabled(true, &error));
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDFastInterval);
}

// An announced activation of one of the program's windows hands the shown
// context of its display to the panels, to go along with the window, and
// holds reads of another application's focus for 0.6 s; an announced
// activation of another application's window ends the hold at once.
TEST_F(FocusDimmerTest, AnOwnActivationTakesThePanelAlongAndHoldsOtherReads) {
    started();
    std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    QYSetWindowFrame(own.get(), QRectF(300, 300, 400, 300));
    own->show();
    dispatch().runUntilIdle();
    settle();
    const int renders = recorder->renders();

    LYNotificationCenter::defaultCenter().post(LYWindowWillActivateNotification, own.get());
    EXPECT_EQ(recorder->ownActivations(), QList<QStringList>{{laptopShown()}});
    dimmer->windowGeometryDidChange();
    settle();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(recorder->renders(), renders) << "the editor's focus waits";
    dispatch().advance(0.3);
    settle();
    EXPECT_GT(recorder->renders(), renders) << "then it is read again";

    LYNotificationCenter::defaultCenter().post(LYWindowWillActivateNotification, own.get());
    LYNotificationCenter::defaultCenter().post(LYExternalWindowWillActivateNotification, nullptr,
                                               {{"pid", viewerWindow->pid()}});
    const int held = recorder->renders();
    dimmer->windowGeometryDidChange();
    settle();
    EXPECT_GT(recorder->renders(), held);
}

// Without window-server events, a timer tick skips the read while the
// keyboard has been idle over a second and the quiet render is under 0.4 s
// old; a key or a held button keeps it reading.
TEST_F(FocusDimmerTest, TimerTicksSkipTheReadJustAfterAQuietRender) {
    started();
    const auto tickOnce = [this] {
        dispatch().advance(kFDFastInterval);
        settle();
    };
    quint64 reads = dimmer->fullSnapshots();
    tickOnce();
    tickOnce();
    EXPECT_EQ(dimmer->deferredSnapshots(), 2u);
    EXPECT_EQ(dimmer->fullSnapshots(), reads);
    tickOnce();
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 1) << "0.45 s after the render";

    desktop().eventTap().inject(SimKeyDown(0));
    reads = dimmer->fullSnapshots();
    tickOnce();
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 1) << "a key within the second";

    dispatch().advance(2);
    desktop().eventTap().inject(SimMouse(LYEventLeftMouseDown, QPointF(10, 10)));
    settle();
    reads = dimmer->fullSnapshots();
    const quint64 deferred = dimmer->deferredSnapshots();
    tickOnce();
    tickOnce();
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 2) << "a drag is followed";
    EXPECT_EQ(dimmer->deferredSnapshots(), deferred);
}

// Bursts of window-server events become one refresh, spaced from the
// previous refresh; a semantic change outdates reads and hurries it.
TEST_F(FocusDimmerTest, WindowServerBurstsCoalesceIntoOneRefresh) {
    started();
    quint64 reads = dimmer->fullSnapshots();
    for (int i = 0; i < 3; ++i)
        dimmer->windowServerChanged(false, false);
    dispatch().advance(0.002);
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 1);
    settle();

    dispatch().advance(0.01);
    dimmer->windowServerChanged(false, false);
    dispatch().advance(0.01);
    dimmer->windowServerChanged(false, false);
    dispatch().advance(0.02);
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 1) << "50 ms after the previous refresh, not before";
    dispatch().advance(0.011);
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 2);
    settle();

    const quint64 generation = dimmer->generation();
    dimmer->windowServerChanged(false, true);
    EXPECT_GT(dimmer->generation(), generation);
    dispatch().advance(0.0025);
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 2);
    dispatch().advance(0.001);
    EXPECT_EQ(dimmer->fullSnapshots(), reads + 3) << "5 ms after the previous refresh when urgent";
    settle();

    // A refresh that finds the picture just read and nothing changed does nothing.
    dispatch().advance(0.001);
    dimmer->windowServerChanged(false, false);
    dimmer->windowGeometryDidChange();
    settle();
    reads = dimmer->fullSnapshots();
    dispatch().advance(0.06);
    EXPECT_EQ(dimmer->fullSnapshots(), reads);

    LYError error;
    ASSERT_TRUE(dimmer->store().setEnabled(false, &error));
    dimmer->windowServerChanged(false, true);
    dispatch().advance(0.01);
    EXPECT_EQ(dimmer->fullSnapshots(), reads) << "ignored while disabled";
}

// What one tick does after a shown picture, by what changed first.
struct TickCase {
    const char *name;
    std::function<void(FocusWorld &world, LYFocusDimmer &dimmer)> arrange;
    State state; // of the panels afterwards
    QString status;
    int reads; // reads waiting on the queue
};

void PrintTo(const TickCase &c, std::ostream *out) {
    *out << c.name;
}

class TickOutcomeTest : public FocusWorld, public ::testing::WithParamInterface<TickCase> {};

QJsonObject withSettings(bool independent, const QJsonArray &excluded) {
    QJsonObject settings = FDDefaultSettings();
    settings["enabled"] = true;
    settings["independentScreens"] = independent;
    settings["excludedApplications"] = excluded;
    return settings;
}

TEST_P(TickOutcomeTest, EndsInItsOutcome) {
    const TickCase &c = GetParam();
    started();
    const int renders = recorder->renders();
    c.arrange(*this, *dimmer);
    EXPECT_EQ(recorder->state(), c.state);
    EXPECT_EQ(dimmer->statusSummary().toStdString(), c.status.toStdString());
    EXPECT_EQ(readsWaiting(), c.reads);
    EXPECT_EQ(recorder->renders(), renders) << "nothing is shown before a read comes back";
}

const QString Excluded = QStringLiteral("当前应用已排除或没有可用窗口，已撤下遮罩");
const QString Confirming = QStringLiteral("正在确认系统桌面归属…");
const QString Locked = QStringLiteral("锁屏或休眠期间已撤下遮罩");

INSTANTIATE_TEST_SUITE_P(
    Table, TickOutcomeTest,
    ::testing::Values(
        TickCase{"ReadStarted", [](auto &, auto &d) { d.windowGeometryDidChange(); }, State::Shown, FocusShownText, 1},
        TickCase{"BusyWhileAReadIsInFlight",
                 [](auto &, auto &d) {
                     d.windowGeometryDidChange();
                     d.windowGeometryDidChange();
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"PausedWithoutSpaces",
                 [](auto &w, auto &d) {
                     w.spaces().setAvailable(false);
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, "当前系统桌面接口不可用，专注遮罩已暂停", 0},
        TickCase{"PausedWhileLocked",
                 [](auto &w, auto &d) {
                     w.desktop().session().lockScreen();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"PausedForAnotherUser",
                 [](auto &w, auto &d) {
                     w.desktop().session().switchToOtherUser();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"PausedWithoutAccessibility",
                 [](auto &w, auto &d) {
                     w.desktop().setAccessibilityTrusted(false);
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, "辅助功能未授权，已撤下遮罩", 0},
        TickCase{"APauseWinsOverTheHold",
                 [](auto &w, auto &d) {
                     d.setWindowSwitcherActive(true);
                     w.desktop().session().lockScreen();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"Disabled",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().setEnabled(false, &error));
                 },
                 State::Withdrawn, "专注遮罩已关闭", 0},
        TickCase{"HeldWithoutAPreview", [](auto &, auto &d) { d.setWindowSwitcherActive(true); }, State::Shown,
                 FocusShownText, 0},
        TickCase{"PreviewedWindowIsRead",
                 [](auto &w, auto &d) {
                     d.setWindowSwitcherActive(true);
                     d.setWindowSwitcherPreviewWindow(w.viewerWindow->number(), w.viewer.pid());
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"WithdrawnWithoutAFrontApplication",
                 [](auto &w, auto &) {
                     w.editor.hide();
                     w.dispatch().runUntilIdle();
                     w.dispatch().drain(LYFocusDimmer::kReadQueueLabel); // the hidden owner's state goes
                 },
                 State::Withdrawn, Excluded, 0},
        TickCase{"WithdrawnWhenExcludedOnSharedScreens",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().commit(withSettings(false, {"com.one"}), &error));
                 },
                 State::Withdrawn, Excluded, 0},
        TickCase{"ExclusionIsLeftToThePlanOnIndependentScreens",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().commit(withSettings(true, {"com.one"}), &error));
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"WaitingForTheDesktopsWhileScreensRemain",
                 [](auto &w, auto &d) {
                     w.spaces().answerTopology(QVariantList{});
                     d.windowGeometryDidChange();
                 },
                 State::Shown, Confirming, 0},
        TickCase{"HiddenWithoutAnyScreen",
                 [](auto &w, auto &) {
                     w.desktop().removeDisplay(w.external);
                     w.desktop().removeDisplay(w.laptop);
                     w.dispatch().runUntilIdle();
                 },
                 State::Hidden, Confirming, 0}),
    [](const ::testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

// A read is in flight (for the front application, or for a previewed
// window) when something happens; its result is then shown or dropped.
struct GuardCase {
    const char *name;
    bool previewRead;
    std::function<void(FocusWorld &world, LYFocusDimmer &dimmer)> meanwhile;
    bool shown;
    int readsAfter; // a dropped result reads again, unless the tick is held
};

void PrintTo(const GuardCase &c, std::ostream *out) {
    *out << c.name;
}

class ResultGuardTest : public FocusWorld, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ResultGuardTest, ShowsOrDropsTheResult) {
    const GuardCase &c = GetParam();
    started();
    if (c.previewRead) {
        dimmer->setWindowSwitcherActive(true);
        dimmer->setWindowSwitcherPreviewWindow(viewerWindow->number(), viewer.pid());
    } else {
        dimmer->windowGeometryDidChange();
    }
    ASSERT_EQ(readsWaiting(), 1);
    const int renders = recorder->renders();
    c.meanwhile(*this, *dimmer);
    dispatch().drain(LYFocusDimmer::kReadQueueLabel);
    dispatch().runUntilIdle();
    EXPECT_EQ(recorder->renders(), renders + (c.shown ? 1 : 0));
    // With the window-server events running, a dropped result asks for the
    // observed refresh, which reads 50 ms later.
    dispatch().advance(0.05);
    EXPECT_EQ(readsWaiting(), c.readsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultGuardTest,
    ::testing::Values(
        GuardCase{"Current", false, [](auto &, auto &) {}, true, 0},
        GuardCase{"AfterAWindowMoved", false, [](auto &, auto &d) { d.windowGeometryDidChange(); }, false, 1},
        GuardCase{"AfterASpaceChange", false,
                  [](auto &w, auto &) {
                      w.spaces().switchTo(w.otherSpace);
                      w.dispatch().runUntilIdle();
                  },
                  false, 1},
        GuardCase{"AfterADisplayChange", false,
                  [](auto &w, auto &) {
                      w.desktop().moveDisplay(w.external, QPointF(1512, 100));
                      w.dispatch().runUntilIdle();
                  },
                  false, 1},
        GuardCase{"AfterAnApplicationSwitch", false,
                  [](auto &w, auto &) {
                      w.viewer.activate();
                      w.dispatch().runUntilIdle();
                  },
                  false, 1},
        // The announced activation holds the editor's reads for 0.6 s.
        GuardCase{"OfAnotherProcessAfterAnOwnActivationWasAnnounced", false,
                  [](auto &, auto &) {
                      std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
                      QYSetWindowFrame(own.get(), QRectF(300, 300, 400, 300));
                      own->show();
                      LYNotificationCenter::defaultCenter().post(LYWindowWillActivateNotification, own.get());
                  },
                  false, 0},
        GuardCase{"AfterTheHoldBegan", false, [](auto &, auto &d) { d.setWindowSwitcherActive(true); }, false,
                  0},
        GuardCase{"APreviewOutsideTheHoldChangesNothing", false,
                  [](auto &w, auto &d) {
                      d.setWindowSwitcherPreviewWindow(w.viewerWindow->number(), w.viewer.pid());
                  },
                  true, 0},
        GuardCase{"OfTheStillPreviewedWindow", true, [](auto &, auto &) {}, true, 0},
        GuardCase{
            "AfterThePreviewMovedOn", true,
            [](auto &w, auto &d) { d.setWindowSwitcherPreviewWindow(w.document->number(), w.editor.pid()); },
            false, 1},
        GuardCase{"AfterThePreviewWasCleared", true,
                  [](auto &, auto &d) { d.setWindowSwitcherPreviewWindow(0, 0); }, false, 0},
        GuardCase{"AfterTheHoldEnded", true, [](auto &, auto &d) { d.setWindowSwitcherActive(false); }, false,
                  1},
        GuardCase{"AfterStop", false, [](auto &, auto &d) { d.stop(); }, false, 0}),
    [](const ::testing::TestParamInfo<GuardCase> &info) { return std::string(info.param.name); });

} // namespace
