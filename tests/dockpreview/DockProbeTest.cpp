/*
 * Checks how a point on the screen becomes a Dock target, from the single decisions up to the
 * probe itself. The geometry tests ask whether a point hits the visible part of an icon, at which
 * screen edge the icon sits and whether an item is an application. The window stack tests ask
 * whether the Dock may be queried at a point, given the window rows from front to back. The probe
 * tests then run the whole path against a simulated Dock process and check the application, its
 * name and process, and the cases that give nothing. In these coordinates y grows downward.
 */
#include "dockpreview/LYDockProbe.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimWindow.h"
#include "support/LYTestFixture.h"

#include <QUrl>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const QRectF Main(0, 0, 1920, 1080);

// One point tested against one icon on one screen. The edge is 0 for the bottom, 1 for the left
// and 2 for the right; it is compared only where `hit` is true, so the 0 in the other cases
// carries no meaning.
struct HitCase {
    const char *name;
    QPointF point;
    QRectF icon, screen;
    bool hit;
    qint64 edge;
};

TEST(DockProbeGeometry, VisibleHitCountsOnlyTheIconsOnScreenPartAndTheEdgeComesFromGeometry) {
    // This display lies to the left of the main one, with x from -1512 to 0, so negative
    // coordinates have to work too.
    const QRectF left(-1512, 98, 1512, 982);
    // A point must lie in the part of the icon that is on the screen. An icon from y 1060 to 1120
    // on a screen that ends at 1080 is hit at 1070 but not at 1090. The far edges do not belong to
    // the icon: one that starts at x 400 and is 50 wide is missed at 450. A zero width or a
    // coordinate that is not a number gives no hit.
    const HitCase cases[] = {
        {"bottom icon", {425, 1040}, {400, 1020, 50, 60}, Main, true, 0},
        {"left display", {-1490, 520}, {-1512, 500, 55, 50}, left, true, 1},
        {"right edge", {1880, 520}, {1860, 500, 60, 50}, Main, true, 2},
        {"stale frame below the display", {425, 1110}, {405, 1085, 39, 51}, Main, false, 0},
        {"outside the icon", {475, 1040}, {400, 1020, 50, 60}, Main, false, 0},
        {"not finite", {NaN, 1040}, {400, 1020, 50, 60}, Main, false, 0},
        {"zero width", {400, 1040}, {400, 1020, 0, 60}, Main, false, 0},
        {"reaching below, on screen", {425, 1070}, {400, 1060, 60, 60}, Main, true, 0},
        {"reaching below, off screen", {425, 1090}, {400, 1060, 60, 60}, Main, false, 0},
        {"magnified", {480, 1030}, {390, 990, 100, 90}, Main, true, 0},
        {"maximum edge exclusive", {450, 1040}, {400, 1020, 50, 60}, Main, false, 0},
    };
    for (const HitCase &c : cases) {
        EXPECT_EQ(LYDVisibleHit(c.point, c.icon, c.screen), c.hit) << c.name;
        if (c.hit) {
            EXPECT_EQ(LYDEdge(c.icon, c.screen), c.edge) << c.name;
        }
    }
}

// Role, subrole and URL must all fit. The URL may come as a QUrl or as text, with or without a
// trailing slash, and the suffix may be in capitals, as in A.APP. It must be a full file URL, so
// the web address is refused although it ends in .app, and so is the bare text "Notes.app".
TEST(DockProbeGeometry, OnlyApplicationIconsWithABundleURLAreApplicationItems) {
    const QUrl app = QUrl::fromLocalFile("/Applications/Notes.app/");
    const struct {
        const char *name;
        QString role, subrole;
        QVariant url;
        bool item;
    } cases[] = {
        {"application", "AXDockItem", "AXApplicationDockItem", app, true},
        {"no trailing slash", "AXDockItem", "AXApplicationDockItem",
         QUrl::fromLocalFile("/Applications/A.APP"), true},
        {"URL as text", "AXDockItem", "AXApplicationDockItem", QStringLiteral("file:///Applications/B.app/"),
         true},
        {"dot segments", "AXDockItem", "AXApplicationDockItem", QUrl("file:///Applications/x/../C.app"),
         true},
        {"trash", "AXDockItem", "AXTrashDockItem", app, false},
        {"separator", "AXDockItem", "AXSeparatorDockItem", app, false},
        {"folder", "AXDockItem", "AXFolderDockItem", QUrl::fromLocalFile("/Users/me/Downloads/"), false},
        {"button", "AXButton", "AXApplicationDockItem", app, false},
        {"web URL", "AXDockItem", "AXApplicationDockItem", QUrl("https://example.com/Notes.app"), false},
        {"document", "AXDockItem", "AXApplicationDockItem", QUrl::fromLocalFile("/Users/me/a.txt"), false},
        {"relative", "AXDockItem", "AXApplicationDockItem", QStringLiteral("Notes.app"), false},
        {"no URL", "AXDockItem", "AXApplicationDockItem", QVariant(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYDApplicationItem(c.role, c.subrole, c.url), c.item) << c.name;
}

// Builds window rows by hand in the form of the platform's window list, so that a test can stack
// them in whatever order it needs.
class DockRowStackTest : public LYTestFixture {
  protected:
    // The defaults describe an ordinary opaque window: layer 0 and alpha 1. The bounds are a
    // nested map with X, Y, Width and Height, not a QRectF.
    QVariantMap row(qint32 pid, quint32 number, const QRectF &bounds, int layer = 0, double alpha = 1,
                    const QString &owner = "App") {
        return {{LYWindowOwnerPIDKey, pid},
                {LYWindowNumberKey, number},
                {LYWindowLayerKey, layer},
                {LYWindowAlphaKey, alpha},
                {LYWindowOwnerNameKey, owner},
                {LYWindowBoundsKey, QVariantMap{{"X", bounds.x()},
                                                {"Y", bounds.y()},
                                                {"Width", bounds.width()},
                                                {"Height", bounds.height()}}}};
    }
    // Members are initialised in the order of their declaration, so the process identifiers and
    // rectangles have to stay above the rows that are made from them.
    qint32 own = LYPlatform().workspace().processIdentifier();
    const qint32 dockPID = 40;
    const QRectF icon{400, 1020, 50, 60};
    const QRectF panelBounds{400, 1000, 150, 70};
    QVariantMap dock = row(dockPID, 1, icon, 20, 1, "Dock");
    QVariantMap mainWindow = row(own, 78, Main);
    QVariantMap panel = row(own, 77, panelBounds, 25);
    QVariantMap other = row(900, 8, icon);
    QVariantMap cursor = row(0, 2, Main, LYCursorWindowLevel, 1, "Window Server");
};

// Whether the Dock may be asked at a point, and which window is on top there,
// for stacks of rows front to back.
TEST_F(DockRowStackTest, OnlyTheDockOrAnAuthorisedOwnRegionLetsTheDockBeAsked) {
    // The point lies inside the Dock's row and the panel's, so in the cases that use it the order
    // of the rows decides which window is on top.
    const QPointF at(425, 1040);
    const QRectF none;
    const struct {
        const char *name;
        QVariantList rows;
        QPointF point;
        bool active;
        quint32 window;
        QRectF region;
        bool allowed;
    } cases[] = {
        {"Dock above the main window", {dock, mainWindow}, at, false, 0, none, true},
        {"main window above, 77 authorised", {mainWindow, dock}, at, true, 77, panelBounds, false},
        {"panel above, authorised", {panel, dock}, at, true, 77, panelBounds, true},
        {"panel above, not authorised", {panel, dock}, at, false, 77, panelBounds, false},
        {"panel above, small region holds the point",
         {panel, dock},
         {410, 1010},
         true,
         77,
         {400, 900, 40, 150},
         true},
        {"panel above, point outside the region",
         {panel, dock},
         {500, 1020},
         true,
         77,
         {400, 900, 40, 150},
         false},
        {"not finite", {panel, dock}, {NaN, 1040}, true, 77, panelBounds, false},
        {"another application above", {other, dock}, at, false, 0, none, false},
        {"cursor window above the Dock", {cursor, dock}, at, false, 0, none, true},
        {"cursor, another application, Dock", {cursor, other, dock}, at, false, 0, none, false},
        {"cursor level of another owner",
         {row(5, 3, Main, LYCursorWindowLevel, 1, "Other App"), dock},
         at,
         false,
         0,
         none,
         false},
        {"Window Server at layer 25",
         {row(0, 3, Main, 25, 1, "Window Server"), dock},
         at,
         false,
         0,
         none,
         false},
        {"transparent window above", {cursor, row(900, 9, icon, 0, 0), dock}, at, false, 0, none, true},
    };
    // An own window on top lets the Dock be asked only if it is the authorised one, the
    // authorisation is active and the point lies in the region. The region {400, 900, 40, 150}
    // covers x 400 to 440 and y 900 to 1050: it holds (410, 1010) but not (500, 1020), although
    // the panel covers both. A window counts as the cursor's by level and owner together, so
    // neither another owner at that level nor Window Server at layer 25 is skipped.
    for (const auto &c : cases)
        EXPECT_EQ(LYDDockMayQuery(c.rows, dockPID, c.active, c.window, c.point, c.region), c.allowed)
            << c.name;
}

TEST_F(DockRowStackTest, TheTopWindowSkipsTheCursorWindowAndInvisibleWindows) {
    const QPointF at(425, 1040);
    // Gives 0 when no window is found; none of the rows here has that number, so the two cannot be
    // confused.
    const auto number = [&](const QVariantList &rows) {
        const std::optional<QVariantMap> top = LYTopWindowAtPoint(rows, at);
        return top ? top->value(LYWindowNumberKey).toUInt() : 0u;
    };
    EXPECT_EQ(number({cursor, dock}), 1u);
    EXPECT_EQ(number({cursor, panel, dock}), 77u);
    EXPECT_EQ(number({cursor}), 0u);
    EXPECT_EQ(number({cursor, row(900, 9, icon, 0, 0), dock}), 1u);
    EXPECT_EQ(number({other, cursor, dock}), 8u);
    // A point that is not a number lies in no window, not even with the Dock's row in the list.
    EXPECT_FALSE(LYTopWindowAtPoint({dock}, QPointF(NaN, NaN)));
}

// The probe itself against the Dock process of the simulated desktop.
class DockProbeTest : public LYTestFixture {
  protected:
    // The member initialisers run before this body, so Notes is already running when the Dock is
    // shown. Maps gets an icon but is not launched.
    DockProbeTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        desktop().dock().show(SimDockOrientation::Bottom, {{.bundleID = "com.example.Notes", .name = "Notes"},
                                                           {.bundleID = "com.example.Maps", .name = "Maps"}});
    }
    // Asks the Dock anew at each call, because a launch can move the icons. An unknown identifier
    // gives (0, 0).
    QPointF centre(const QString &bundleID) {
        for (const SimDock::Item &item : desktop().dock().items())
            if (item.bundleID == bundleID)
                return item.frame.center();
        return {};
    }
    // The empty region, false and 0 mean that no window of our own is authorised, so whatever lies
    // above the Dock blocks the probe.
    std::optional<LYDockTarget> probe(const QPointF &point) {
        return LYDProbePoint(point, desktop().dock().processIdentifier(), LYDDisplays(), {}, false, 0);
    }
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
};

TEST_F(DockProbeTest, TheIconUnderThePointerGivesItsRunningApplication) {
    const std::optional<LYDockTarget> target = probe(centre("com.example.Notes"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->bundleID, "com.example.Notes");
    EXPECT_EQ(target->appName, "Notes");
    EXPECT_EQ(target->pid, notes.pid());
    EXPECT_EQ(target->edge, 0);
    EXPECT_EQ(target->screenFrame, QRectF(0, 0, 1512, 982));
    EXPECT_TRUE(target->frame.contains(centre("com.example.Notes")));
    EXPECT_EQ(target->applicationURL, QUrl::fromLocalFile("/Applications/Notes.app/"));
    // Exact equality works because the simulated clock does not move between the probe and this
    // line.
    EXPECT_EQ(target->observedAt, LYUptime());
}

TEST_F(DockProbeTest, AnIconOfAnApplicationThatDoesNotRunIsNamedFromItsBundle) {
    // Maps has no running process to give its name, so the name has to come from the bundle
    // installed here.
    desktop().bundles().install("/Applications/Maps.app", "com.example.Maps", "Maps");
    EXPECT_EQ(probe(centre("com.example.Maps"))->appName, "Maps");
    // A display name in the bundle's information takes precedence over the plain name. The next
    // probe must already return it, so the earlier answer may not be reused.
    desktop().bundles().setInfoValue("/Applications/Maps.app", "CFBundleDisplayName", "地图");
    const std::optional<LYDockTarget> target = probe(centre("com.example.Maps"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, 0);
    EXPECT_EQ(target->appName, "地图");
}

TEST_F(DockProbeTest, NothingIsFoundWhereTheDockIsCoveredOrTheBundleIsAmbiguous) {
    // Every launch adds an icon and moves the others: the point follows Notes' icon.
    const auto notesIcon = [this] { return probe(centre("com.example.Notes")); };
    SimApplication &cover = desktop().launchApplication({.bundleID = "com.example.Cover", .name = "Cover"});
    // Taken after the launch of Cover, which has moved the icons; a centre read earlier could
    // place the window beside the icon.
    const QPointF at = centre("com.example.Notes");
    SimWindow &window =
        cover.addWindow({.frame = QRectF(at - QPointF(50, 50), QSizeF(100, 100)), .layer = 21});
    EXPECT_FALSE(notesIcon()) << "a window above the Dock hides the icon";
    // Closing the window must bring the target back, which shows that the window was the reason
    // and not the launch.
    window.close();
    ASSERT_TRUE(notesIcon());

    // With two running instances the bundle is still certain but the process is not, so the target
    // stays and its pid becomes 0.
    desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    ASSERT_TRUE(notesIcon());
    EXPECT_EQ(notesIcon()->pid, 0) << "two instances of one bundle";
    // This application has another identifier but the same name, and so the same bundle path. The
    // path then no longer tells which bundle is meant, and the probe gives no target at all.
    desktop().launchApplication({.bundleID = "com.example.Other", .name = "Notes"});
    EXPECT_FALSE(notesIcon()) << "two bundle identifiers at one path";
}

// A bundle's path may be as long as another program makes it: an icon whose
// path runs to tens of thousands of characters still gives its application,
// running or not, and without a name in its bundle the file names it.
TEST_F(DockProbeTest, AnIconWithAVeryLongBundlePathGivesItsApplication) {
    const QString folder = "/Applications/" + QString(60000, 'd');
    SimApplication &running = desktop().launchApplication(
        {.bundleID = "com.example.Running", .name = "Running", .path = folder + "/Running.app"});
    // Running is not in this list, yet its icon is looked up below: the simulated Dock also shows
    // an application because it runs. Kept is listed without being launched, which covers the
    // other way to a name.
    desktop().dock().show(SimDockOrientation::Bottom,
                          {{.bundleID = "com.example.Notes", .name = "Notes"},
                           {.bundleID = "com.example.Kept", .name = "Kept", .path = folder + "/Kept.app"}});
    // Installed without a name, so "Kept" can come only from the file name Kept.app.
    desktop().bundles().install(folder + "/Kept.app", "com.example.Kept");

    const std::optional<LYDockTarget> launched = probe(centre("com.example.Running"));
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->pid, running.pid());
    EXPECT_EQ(launched->appName, "Running");
    const std::optional<LYDockTarget> kept = probe(centre("com.example.Kept"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bundleID, "com.example.Kept");
    EXPECT_EQ(kept->appName, "Kept");
    EXPECT_EQ(kept->applicationURL, QUrl::fromLocalFile(folder + "/Kept.app/"));
}

TEST_F(DockProbeTest, ASlowDockOrANonApplicationPointGivesNothing) {
    // The display ends at y 982, so this point is inside the Dock's strip but to the left of its
    // centred icons. Being over the Dock is not enough without an application icon under the
    // point.
    EXPECT_FALSE(probe(QPointF(5, 975))) << "the Dock's band beside its icons";
    EXPECT_FALSE(probe(QPointF(700, 300))) << "off the Dock";
    // Set last, because it slows every later call to the Dock. At 0.05 s an answer takes more than
    // twice the time-out, so the probe gives up even over a valid icon.
    desktop().application(desktop().dock().processIdentifier())->setLatency(0.05);
    EXPECT_FALSE(probe(centre("com.example.Notes"))) << "every call runs past its 0.02 s time-out";
}

} // namespace
