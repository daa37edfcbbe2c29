#include "base/LYActivationNotices.h"
#include "focus/FDDimPanel.h"
#include "focus/FDOwnWindow.h"
#include "focus/FocusWorld.h"
#include "platform/sim/SimWindowServerEvents.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <memory>

namespace {

// The dimmer started on the two-display world with one of the program's
// regular windows open on the laptop, in front of the editor's document,
// and a sheet ready on it.
class OwnActivationTest : public FocusWorld {
  protected:
    OwnActivationTest() {
        QYSetWindowFrame(window.get(), QRectF(300, 300, 400, 300));
        sheet->setWindowModality(Qt::WindowModal);
        QYSetWindowFrame(sheet, QRectF(350, 330, 300, 200));
    }
    ~OwnActivationTest() override { QApplication::setActiveWindow(nullptr); }

    void announce(QWidget *announced) {
        LYNotificationCenter::defaultCenter().post(LYWindowWillActivateNotification, announced);
    }

    std::unique_ptr<QWidget> window{QYMakeWindow<QWidget>(QYWindowKind::Regular)};
    QWidget *sheet = QYMakeWindow<QWidget>(QYWindowKind::Regular, window.get()); // owned by window
};

// What an announced activation hands the panels, by what the program's
// window is: a sheet lights the window it is attached to, never itself; a
// window the dimmer may not take the panels to gets nothing, and nothing is
// held or outdated for it.
struct AnnounceCase {
    const char *name;
    std::function<QWidget *(OwnActivationTest &test, QWidget *window, QWidget *sheet)> arrange;
    bool prepared; // the window's display handed over, anchored on the window
};

void PrintTo(const AnnounceCase &c, std::ostream *out) {
    *out << c.name;
}

class AnnounceTest : public OwnActivationTest, public ::testing::WithParamInterface<AnnounceCase> {};

TEST_P(AnnounceTest, PreparesTheWindowsDisplayOrNothing) {
    const AnnounceCase &c = GetParam();
    started();
    window->show();
    settle();
    QWidget *announced = c.arrange(*this, window.get(), sheet);
    settle();
    const quint64 generation = dimmer->generation();
    announce(announced);
    if (c.prepared) {
        EXPECT_EQ(recorder->ownActivations(), QList<QStringList>{{laptopShown()}});
        EXPECT_EQ(recorder->ownAnchors(), QList<quint32>{QYOwnWindowNumber(window.get())});
        EXPECT_GT(dimmer->generation(), generation);
    } else {
        EXPECT_TRUE(recorder->ownActivations().isEmpty());
        EXPECT_EQ(dimmer->generation(), generation);
        dimmer->windowGeometryDidChange();
        EXPECT_EQ(readsWaiting(), 1) << "the editor's focus is still read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnnounceTest,
    ::testing::Values(AnnounceCase{"TheWindowItself", [](auto &, auto *window, auto *) { return window; },
                                   true},
                      AnnounceCase{"ASheetLightsItsWindow",
                                   [](auto &, auto *, auto *sheet) {
                                       sheet->show();
                                       return sheet;
                                   },
                                   true},
                      AnnounceCase{"TheProgramExcluded",
                                   [](auto &test, auto *window, auto *) {
                                       QJsonObject settings = FDDefaultSettings();
                                       settings["enabled"] = true;
                                       settings["excludedApplications"] = QJsonArray{"local.lanye.mac"};
                                       LYError error;
                                       EXPECT_TRUE(test.dimmer->store().commit(settings, &error));
                                       return window;
                                   },
                                   false},
                      AnnounceCase{"Minimized",
                                   [](auto &, auto *window, auto *) {
                                       window->showMinimized();
                                       return window;
                                   },
                                   false},
                      AnnounceCase{"AboveTheFloatingLevel",
                                   [](auto &, auto *window, auto *) {
                                       QYSetWindowLevel(window, 25);
                                       return window;
                                   },
                                   false}),
    [](const ::testing::TestParamInfo<AnnounceCase> &info) { return std::string(info.param.name); });

// The program coming to the front is announced without a window: the
// workspace window the page lives in takes its display's panel along.
// Another application coming to the front announces nothing.
TEST_F(OwnActivationTest, TheProgramComingToTheFrontTakesThePanelAlongToItsWindow) {
    started();
    window->show();
    dimmer->embeddedViewForWindow(window.get());
    viewer.activate();
    settle();
    EXPECT_TRUE(recorder->ownActivations().isEmpty());

    const quint64 generation = dimmer->generation();
    desktop().ownApplication().activate();
    dispatch().runUntilIdle();
    EXPECT_EQ(recorder->ownActivations(), QList<QStringList>{{laptopShown()}});
    EXPECT_EQ(recorder->ownAnchors(), QList<quint32>{QYOwnWindowNumber(window.get())});
    EXPECT_GT(dimmer->generation(), generation);
}

// The program's focus window: the first of key, main and host window that is
// shown, at most at the floating level and no dim panel (a platform may make
// a panel key as it shows it); a sheet lights the window it belongs to.
TEST_F(OwnActivationTest, TheOwnFocusIsTheFirstShownWindowThatIsNoDimPanel) {
    std::unique_ptr<FDDimPanel> panel(FDMakePanel(QRectF(0, 0, 1512, 982)));
    panel->setLevel(0);
    panel->orderFrontRegardless();
    std::unique_ptr<QWidget> host(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    std::unique_ptr<QWidget> bar(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    QYSetWindowLevel(bar.get(), 25);
    std::unique_ptr<QWidget> hiddenMain(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    for (QWidget *shown : {window.get(), host.get(), bar.get()})
        shown->show();
    struct Case {
        const char *name;
        QWidget *key, *main, *host, *chosen;
    };
    for (const Case &c :
         {Case{"a dim panel as key window", panel.get(), window.get(), host.get(), window.get()},
          Case{"the app bar as key window", bar.get(), window.get(), host.get(), window.get()},
          Case{"a hidden main window", nullptr, hiddenMain.get(), host.get(), host.get()},
          Case{"a dim panel and the host", panel.get(), nullptr, host.get(), host.get()},
          Case{"nothing but a dim panel", panel.get(), panel.get(), panel.get(), nullptr},
          Case{"the key window", window.get(), host.get(), host.get(), window.get()}})
        EXPECT_EQ(FDChooseOwnWindow(c.key, c.main, c.host), c.chosen) << c.name;

    sheet->show();
    EXPECT_EQ(FDNativeGroupAnchor(FDChooseOwnWindow(sheet, nullptr, host.get())), window.get());
    QYSetWindowLevel(window.get(), 25);
    EXPECT_EQ(FDNativeGroupAnchor(sheet), sheet) << "its window is above the floating level";
}

// While the announced activation is pending the timer stays fast even with
// a steady picture and working events, and drops back to the slow cadence
// once the hold is over.
TEST_F(OwnActivationTest, TheTimerStaysFastWhileTheActivationIsPending) {
    started();
    window->show();
    desktop().windowServerEvents().sendWithoutPayload(1401);
    after(3);
    ASSERT_TRUE(dimmer->windowEvents()->receiving());
    ASSERT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDSteadyInterval);

    announce(window.get());
    after(0.5);
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDFastInterval);
    after(1.5);
    EXPECT_DOUBLE_EQ(dimmer->maintenance().timer()->interval(), kFDSteadyInterval);
}

// Mission Control showing ends the hold: once it goes, the editor's focus
// is read at once, not only when the 0.6 s are over.
TEST_F(OwnActivationTest, MissionControlEndsTheHold) {
    started();
    window->show();
    settle();
    announce(window.get());
    SimWindow &surface = showMissionControl();
    after(0.1);
    ASSERT_TRUE(dimmer->missionControlShowing());
    const int renders = recorder->renders();

    surface.close();
    after(0.2);
    EXPECT_FALSE(dimmer->missionControlShowing());
    EXPECT_EQ(recorder->renders(), renders + 1);
    EXPECT_EQ(recorder->state(), FDPlanRecorder::State::Shown);
    EXPECT_EQ(recorder->anchorOf(laptopShown()), document->number());
}

// A program window that carries the panels keeps them while it moves on its
// display, which costs no read; once it leaves for the other display the
// panels go and its focus is read again.
TEST_F(OwnActivationTest, AWindowLeavingItsDisplayLetsThePanelGoAndIsReadAgain) {
    started();
    window->show();
    QApplication::setActiveWindow(window.get());
    desktop().ownApplication().activate();
    settle();
    ASSERT_EQ(recorder->ownAnchors(), QList<quint32>{QYOwnWindowNumber(window.get())});
    const int renders = recorder->renders();
    const quint64 generation = dimmer->generation();

    QYSetWindowFrame(window.get(), QRectF(500, 400, 400, 300));
    settle();
    EXPECT_EQ(recorder->ownMoves().last(), QRectF(0, 0, 1512, 982));
    EXPECT_EQ(dimmer->generation(), generation);
    EXPECT_EQ(recorder->renders(), renders);

    QYSetWindowFrame(window.get(), QRectF(1700, 300, 400, 300));
    EXPECT_EQ(recorder->ownMoves().last(), QRectF(1512, -98, 1920, 1080));
    EXPECT_GT(dimmer->generation(), generation);
    EXPECT_EQ(readsWaiting(), 1);
    settle();
    EXPECT_EQ(recorder->renders(), renders + 1);
    EXPECT_EQ(recorder->anchorOf(externalShown()), QYOwnWindowNumber(window.get()));
}

} // namespace
