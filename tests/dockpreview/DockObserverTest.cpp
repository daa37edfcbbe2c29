/*
 * Runs an LYDockObserver against a simulated Dock, event tap and session, with time moved by hand.
 * A probe leaves the observer on a tick or on request, waits in a named queue until a test drains
 * it, and comes back through the main queue as an onUpdate report. Tests control the gap between
 * those two steps, which lets them hang a probe, expire it or pile up requests behind it. The
 * serial tells whether a new probe was sent, and the generation whether an answer still counts.
 * The two rule tests at the top need no desktop.
 */
#include "dockpreview/LYDockObserver.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// answer() drains this queue by name, so the text has to equal the label the observer's probes run
// under; otherwise they would stay in flight.
const QString Queue = QStringLiteral("local.lanye.dock-observer.ax");

TEST(DockObserverRules, ThePollingIntervalIsClamped) {
    // Finite values are held between 0.08 and 0.12. NaN is written right after 1.0 and reads 0.1,
    // so a non-finite value neither keeps the previous interval nor goes to the nearer bound;
    // infinity gives 0.1 as well, not 0.12.
    const struct {
        double written, read;
    } cases[] = {{0.01, 0.08}, {1.0, 0.12}, {NaN, 0.1}, {Inf, 0.1}, {0.09, 0.09}};
    LYDockObserver observer;
    for (const auto &c : cases) {
        observer.setPollingInterval(c.written);
        EXPECT_DOUBLE_EQ(observer.pollingInterval(), c.read) << c.written;
    }
}

TEST(DockObserverRules, NearTheDockIsWithin256PointsOfItsEdgeOnTheDisplayUnderThePointer) {
    // The second display lies left of the main one and 200 points higher, covering x from -1920 to
    // 0 and y from -200 to 880.
    const QList<QRectF> screens{{0, 0, 1920, 1080}, {-1920, -200, 1920, 1080}};
    const struct {
        QPointF point;
        qint64 edge;
        bool near;
    } cases[] = {
        {{960, 400}, 0, false},  {{960, 1050}, 0, true},   {{-1910, 200}, 1, true}, {{-10, 200}, 2, true},
        {{NaN, 1050}, 0, false}, {{5000, 5000}, 0, false}, {{960, 825}, 0, true},   {{960, 824}, 0, false},
    };
    // The limit itself is outside: the main display ends at 1080, so y 825 is 255 points away and
    // near, while 824 is exactly 256 away and not. A point on neither display, or with a NaN
    // coordinate, is near nothing.
    for (const auto &c : cases)
        EXPECT_EQ(LYDNearEdge(screens, c.edge, c.point), c.near) << c.point.x() << "," << c.point.y();
}

// An observer over the simulated Dock, with the pointer on Notes' icon.
class DockObserverTest : public LYTestFixture {
  protected:
    struct Report {
        bool target = false;
        QPointF point;
    };

    // The application is launched before the Dock is shown and its items are read, so that the
    // first item is Notes' icon. The members declared below are already initialised when this body
    // runs.
    DockObserverTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
        desktop().dock().show(SimDockOrientation::Bottom, {});
        icon = desktop().dock().items().first().frame;
        tap.setPointerLocation(icon.center());
        observer.onUpdate = [this](const std::optional<LYDockTarget> &target, const QPointF &point, bool) {
            reports.push_back({target.has_value(), point});
        };
    }
    // Members are destroyed in reverse order, so reports goes before observer. Stopping here comes
    // ahead of both, while the callback still has a list to write to.
    ~DockObserverTest() override { observer.stop(); }

    // One probe: the tick dispatched it, the queue answers, main accepts.
    void answer() {
        // Adding the results, where || would skip the second call, runs both on each pass. Either
        // may create work for the other, so the loop ends only after a pass in which neither had
        // any.
        while (dispatch().drain(Queue) + dispatch().runUntilIdle())
            ;
    }
    // Clearing the first report lets tests count from zero. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void startOnIcon() {
        observer.start();
        answer();
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_TRUE(reports.back().target);
        reports.clear();
    }

    SimEventTap &tap = desktop().eventTap();
    QRectF icon;
    LYDockObserver observer;
    std::vector<Report> reports;
};

// The next tick's probe stays unanswered here, so the cache keeps its first
// target until that probe expires.
TEST_F(DockObserverTest, AnAcceptedTargetIsCachedWhileFreshAndOnItsIcon) {
    startOnIcon();
    const QPointF at = icon.center();
    EXPECT_TRUE(observer.available());
    EXPECT_TRUE(observer.fastPolling()) << "a held target polls fast";
    // The target is now 0.15 s old, which passes an age limit of 0.25 and fails one of 0.1.
    dispatch().advance(0.15);
    std::optional<LYDockTarget> copy = observer.targetAtPoint(at, 0.25);
    ASSERT_TRUE(copy);
    copy->bundleID = "changed";
    EXPECT_EQ(observer.targetAtPoint(at, 10)->bundleID, "com.example.Notes") << "a copy";
    EXPECT_FALSE(observer.targetAtPoint(at, 0.1)) << "too old";
    EXPECT_FALSE(observer.targetAtPoint(at, NaN));
    EXPECT_FALSE(observer.targetAtPoint(at, -1));
    EXPECT_FALSE(observer.targetAtPoint(icon.center() + QPointF(0, -100), 0.25)) << "off the icon";
    // An age limit of 10 s rules out staleness, so an empty result here means the cache itself was
    // emptied.
    dispatch().advance(0.15);
    EXPECT_FALSE(observer.targetAtPoint(at, 10)) << "the unanswered probe expired and emptied the cache";
}

TEST_F(DockObserverTest, AProbeThatHangsExpiresOnceAndItsLateAnswerIsDropped) {
    observer.start();
    const quint64 serial = observer.requestSerial();
    const quint64 token = observer.generation();
    ASSERT_TRUE(observer.inFlight());
    // The probe's queue is not drained, so only the main side runs and the probe looks hung.
    dispatch().advance(LYDockObserver::kExpiry);
    dispatch().runUntilIdle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports.back().target);
    EXPECT_EQ(reports.back().point, icon.center());
    EXPECT_EQ(observer.generation(), token + 1);
    EXPECT_TRUE(observer.inFlight()) << "the late answer still holds the slot";
    EXPECT_FALSE(observer.available());
    EXPECT_FALSE(observer.expireRequest(serial, token)) << "a second expiry";

    // Now the queue runs and the old probe finally returns. Its result belongs to a generation
    // that has passed, so it frees the slot and changes nothing else.
    answer();
    EXPECT_EQ(reports.size(), 1u) << "the late answer reports nothing";
    EXPECT_FALSE(observer.inFlight());
    EXPECT_FALSE(observer.targetAtPoint(icon.center(), 0.5));
}

TEST_F(DockObserverTest, RequestsDuringAProbeBecomeOneProbeAfterIt) {
    observer.start();
    const quint64 serial = observer.requestSerial();
    // Requests made while a probe is out are kept as a flag, not a count, so a hundred of them
    // cost one further probe.
    for (int i = 0; i < 100; ++i)
        observer.requestImmediateProbe();
    EXPECT_TRUE(observer.probeAfterFlight());
    EXPECT_FALSE(observer.immediatePending());
    EXPECT_EQ(observer.requestSerial(), serial);
    answer();
    EXPECT_EQ(observer.requestSerial(), serial + 1) << "exactly one probe followed";
    EXPECT_FALSE(observer.probeAfterFlight());

    observer.requestImmediateProbe();
    observer.setPreviewInputRegion(QRectF(400, 900, 40, 50), 77, true);
    observer.stop();
    EXPECT_FALSE(observer.probeAfterFlight());
    EXPECT_FALSE(observer.ownInputActive());
    EXPECT_EQ(observer.inputWindow(), 0u);
}

TEST_F(DockObserverTest, OnlyAChangedAuthorisationMovesTheRegionEpochAndDropsTheCache) {
    startOnIcon();
    const QRectF region(400, 900, 40, 50);
    observer.setPreviewInputRegion(region, 77, true);
    const quint64 epoch = observer.regionEpoch();
    observer.setPreviewInputRegion(region, 77, true);
    EXPECT_EQ(observer.regionEpoch(), epoch);
    // Lets a probe fill the cache again, so that the empty read after the region moves can be put
    // down to that move.
    answer();
    ASSERT_TRUE(observer.targetAtPoint(icon.center(), 0.5));
    observer.setPreviewInputRegion(region.translated(50, 0), 77, true);
    EXPECT_EQ(observer.regionEpoch(), epoch + 1);
    EXPECT_FALSE(observer.targetAtPoint(icon.center(), 0.5));
    observer.setPreviewInputRegion(QRectF(), 0, false);
    EXPECT_FALSE(observer.ownInputActive());
    EXPECT_EQ(observer.inputWindow(), 0u);
}

TEST_F(DockObserverTest, LosingTheSessionReportsOnceEmptyAndStopsProbing) {
    startOnIcon();
    observer.setSessionAvailable(false);
    dispatch().runUntilIdle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports.back().target);
    // A lost session reports the null point, unlike an expired probe, which reports where the
    // pointer was.
    EXPECT_EQ(reports.back().point, QPointF());
    EXPECT_FALSE(observer.available());
    const quint64 serial = observer.requestSerial();
    dispatch().advance(2);
    answer();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(observer.requestSerial(), serial);
}

TEST_F(DockObserverTest, ALockedScreenClosesTheGateWithOneEmptyReport) {
    startOnIcon();
    desktop().session().lockScreen();
    // Several ticks pass behind the closed gate, showing that the empty report is not repeated on
    // each of them.
    for (int i = 0; i < 5; ++i) {
        dispatch().advance(0.1);
        answer();
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports.back().target);
}

TEST_F(DockObserverTest, AStopsDelayedReportDoesNotReachAnObserverStartedAgain) {
    startOnIcon();
    observer.stop();
    EXPECT_FALSE(observer.targetAtPoint(icon.center(), 0.5));
    observer.start();
    answer();
    // Not even the new run has reported by now, so whatever is listed here came from the stop.
    // Printing each entry says more than a failed count would.
    for (const Report &report : reports)
        ADD_FAILURE() << "report " << report.target << " " << report.point.x() << "," << report.point.y();
    for (int i = 0; i < 12; ++i) {
        dispatch().advance(0.1);
        answer();
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().target);
    EXPECT_GT(observer.timerInterval(), 0);
}

TEST_F(DockObserverTest, PointerMovementAndTheDocksNoticesProbeNearTheDockOnly) {
    // This is 782 points above the display's lower edge at 982, well beyond the 256 that count as
    // near.
    tap.setPointerLocation(QPointF(700, 200));
    observer.start();
    answer();
    reports.clear();
    EXPECT_FALSE(observer.fastPolling());
    const quint64 serial = observer.requestSerial();
    dispatch().advance(0.1);
    tap.inject(SimMouse(LYEventMouseMoved, QPointF(710, 200)));
    answer();
    EXPECT_EQ(observer.requestSerial(), serial) << "far from the Dock a move asks nothing";

    // No time is advanced before this move, so the higher serial comes from the movement and not
    // from a polling tick.
    tap.inject(SimMouse(LYEventMouseMoved, icon.center()));
    answer();
    EXPECT_GT(observer.requestSerial(), serial);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().target);
    // The process under the pointer is the Dock itself, not the application whose icon it shows.
    EXPECT_EQ(observer.hoverPID(), desktop().dock().processIdentifier());
}

} // namespace
