/*
 * Turns a window stack, a focus and a list of screen contexts into a plan of dimming entries and
 * compares it with one written out by hand. The fixture's helper first lets the lead memory settle
 * which window leads each context, then makes the plan from those contexts and the settings. The
 * memory survives from one call to the next, so the order of calls within a test is part of what
 * it checks.
 */
#include "focus/FDContextLeads.h"
#include "focus/FDPlan.h"
#include "focus/FDSettings.h"
#include "focus/FocusRows.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The level is the anchor's own layer, and with several highlighted windows the anchor is the
// rearmost of them: {1, 2} goes with anchor 2.
FDPlanEntry under(const QString &screen, quint32 anchor, qint32 pid, int level,
                  const QList<quint32> &highlighted) {
    return {.screenID = screen,
            .kind = FDPlanKind::Underlay,
            .anchorID = anchor,
            .anchorPID = pid,
            .level = level,
            .highlightedIDs = highlighted};
}

FDPlanEntry shade(const QString &screen) {
    return {.screenID = screen, .kind = FDPlanKind::Shade, .level = 3};
}

// Two bare displays side by side; front to back: the focused window 1 of
// "com.one" (process 10), its window 2, window 3 of "com.two" (process 20),
// window 4 of process 10 behind it, and window 5 of "com.two" on the second
// display. Screens are independent.
class DimPlanTest : public ::testing::Test {
  protected:
    FDPlan plan(const FDWindowStack &rows, const std::optional<FDWindowRow> &focus,
                const QSet<QString> &desktops = {}) {
        // Has to come first: the planned contexts carry the leads, and the call also updates the
        // memory that the next plan starts from.
        const QList<FDScreenContext> planned = leads.planningScreens(contexts, rows, focus);
        return FDPlanForScreens(rows, focus, planned, configuration, desktops);
    }

    // Windows 1 to 4 share the origin and shrink from 100 to 70, so they overlap inside the first
    // display; window 5 spans 150 to 250, inside the second display's 120 to 270.
    const FDWindowRow w1 = fdRow(1, 10, 0, QRectF(0, 0, 100, 100), "com.one");
    const FDWindowRow w2 = fdRow(2, 10, 0, QRectF(0, 0, 90, 90), "com.one");
    const FDWindowRow w3 = fdRow(3, 20, 0, QRectF(0, 0, 80, 80), "com.two");
    const FDWindowRow w4 = fdRow(4, 10, 0, QRectF(0, 0, 70, 70), "com.one");
    const FDWindowRow w5 = fdRow(5, 20, 0, QRectF(150, 0, 100, 100), "com.two");
    const FDWindowStack all{w1, w2, w3, w4, w5};
    QList<FDScreenContext> contexts{fdDisplay("1", QRectF(0, 0, 120, 120)),
                                    fdDisplay("2", QRectF(120, 0, 150, 120))};
    QJsonObject configuration = FDDefaultSettings();
    FDContextLeads leads;
};

TEST_F(DimPlanTest, EachScreenIsAnchoredOnTheFocusOrItsOwnLead) {
    EXPECT_EQ(plan(all, w1), (FDPlan{under("1", 1, 10, 0, {1}), under("2", 5, 20, 0, {5})}))
        << "screen 2 on its first eligible window, although of another application";

    // Window 2 becomes the anchor because the panel has to lie below the whole highlighted run,
    // not just below the focus.
    configuration["multiFocus"] = true;
    EXPECT_EQ(plan(all, w1), (FDPlan{under("1", 2, 10, 0, {1, 2}), under("2", 5, 20, 0, {5})}))
        << "the run of the focused application ends at the foreign window 3; window 4 stays dimmed";

    const FDWindowRow strip = fdRow(6, 30, 0, QRectF(150, 0, 66, 20));
    configuration["multiFocus"] = false;
    EXPECT_EQ(plan({w1, strip, w5}, w1), (FDPlan{under("1", 1, 10, 0, {1}), under("2", 5, 20, 0, {5})}))
        << "a 20-point-high strip never leads";

    const FDWindowRow floating = fdRow(7, 10, 3, QRectF(0, 0, 100, 100), "com.one");
    EXPECT_EQ(plan({floating, w1, w5}, floating),
              (FDPlan{under("1", 7, 10, 3, {7}), under("2", 5, 20, 0, {5})}));
}

TEST_F(DimPlanTest, SettingsAndDesktopClicksDecideWhichScreensAreDimmed) {
    const auto with = [this](const char *key, const QJsonValue &value) {
        QJsonObject changed = FDDefaultSettings();
        changed[key] = value;
        // Shared screens are tried with multiFocus on, yet only window 1 is highlighted: the next
        // row, window 5, belongs to process 20 and ends the run.
        if (QString(key) == "independentScreens")
            changed["multiFocus"] = true;
        return changed;
    };
    // An undimmed screen has no entry at all, unlike a shaded one: excluding "com.two" drops
    // screen 2 from the plan, while shared screens give it a shade.
    const struct {
        const char *name;
        QJsonObject configuration;
        std::optional<FDWindowRow> focus;
        QSet<QString> desktops;
        FDPlan plan;
    } cases[] = {
        {"shared screens: the other display is shaded",
         with("independentScreens", false),
         w1,
         {},
         {under("1", 1, 10, 0, {1}), shade("2")}},
        {"shared screens without a focus: nothing", with("independentScreens", false), std::nullopt, {}, {}},
        {"an excluded lead leaves its screen undimmed",
         with("excludedApplications", QJsonArray{"com.two"}),
         w1,
         {},
         {under("1", 1, 10, 0, {1})}},
        {"excluding the focus keeps the other screen",
         with("excludedApplications", QJsonArray{"com.one"}),
         w1,
         {},
         {under("2", 5, 20, 0, {5})}},
        {"a clicked desktop stays lit",
         FDDefaultSettings(),
         std::nullopt,
         {"1"},
         {under("2", 5, 20, 0, {5})}},
        {"a clicked desktop with the focus elsewhere",
         FDDefaultSettings(),
         w5,
         {"1"},
         {under("2", 5, 20, 0, {5})}},
        {"both desktops clicked", FDDefaultSettings(), std::nullopt, {"1", "2"}, {}},
        {"a failed read still dims each screen by its own lead",
         FDDefaultSettings(),
         std::nullopt,
         {},
         {under("1", 1, 10, 0, {1}), under("2", 5, 20, 0, {5})}},
    };
    for (const auto &c : cases) {
        configuration = c.configuration;
        // Without a fresh memory, a lead chosen in an earlier case could carry over and decide
        // this one.
        leads = FDContextLeads();
        EXPECT_EQ(plan({w1, w5}, c.focus, c.desktops), c.plan) << c.name;
    }
}

// A dialog yields to its main window when both belong to one application and
// overlap, so the panel lies under the document and both stay bright.
TEST_F(DimPlanTest, ADeclaredTransientYieldsToItsMainWindow) {
    // The popup starts at 80 and window 1 ends at 100, so they share a 20 by 20 corner. The far
    // popup keeps number 201, so the same declaration covers it and only the overlap is missing.
    const FDWindowRow popup = fdRow(201, 10, 0, QRectF(80, 80, 50, 50));
    const FDWindowRow farPopup = fdRow(201, 10, 0, QRectF(500, 500, 50, 50));
    const FDWindowRow foreignMain = fdRow(9, 20, 0, QRectF(0, 0, 100, 100));
    const struct {
        const char *name;
        FDWindowStack rows;
        FDMainWindowGroups groups;
        quint32 anchor;
    } cases[] = {
        {"declared and overlapping", {popup, w1}, {{10, {1, {201}}}}, 1},
        {"not declared", {popup, w1}, {{10, {1, {}}}}, 201},
        {"no group", {popup, w1}, {}, 201},
        {"away from its main window", {farPopup, w1}, {{10, {1, {201}}}}, 201},
        {"the main window of another application", {popup, foreignMain}, {{10, {9, {201}}}}, 201},
    };
    for (const auto &c : cases) {
        FDScreenContext space = fdSpace("S", 1, {201, 1, 9});
        space.mainWindowGroups = std::make_shared<const FDMainWindowGroups>(c.groups);
        contexts = {space};
        leads = FDContextLeads();
        // Window 5 is in neither the rows nor the Space's list, so the anchor comes from the
        // context's own lead, not from the focus.
        const FDPlan made = plan(c.rows, w5);
        ASSERT_EQ(made.size(), 1) << c.name;
        EXPECT_EQ(made[0].anchorID, c.anchor) << c.name;
    }
}

TEST_F(DimPlanTest, ASpaceListIsAMembershipOnTheCurrentSpaceAndAnOrderOnAHiddenOne) {
    const FDWindowRow w90 = fdRow(90, 30, 0, QRectF(0, 0, 50, 50));
    // Window 90 is listed but has no row, and window 5 has a row but is not listed, so both drop
    // out; 1 and 3 keep the order of the rows.
    EXPECT_EQ(fdIDs(FDContextWindows({w1, w3, w5}, fdSpace("S", 1, {3, 1, 90}))), (QList<quint32>{1, 3}));
    EXPECT_EQ(fdIDs(FDContextWindows({w1, w3, w90}, fdSpace("S", 1, {3, 90, 1}, false))),
              (QList<quint32>{3, 90, 1}));
    EXPECT_EQ(fdIDs(FDContextWindows({w1, w3}, fdDisplay("D", QRectF()))), (QList<quint32>{1, 3}));
}

// The focus belongs to its Space by membership, wherever a transition draws
// it; a hidden Space never holds it and gets no entry.
TEST_F(DimPlanTest, SpaceMembershipNotGeometryPlacesTheFocus) {
    contexts = {fdSpace("M:10", 10, {1, 90, 3}), fdSpace("L:20", 20, {5, 91}),
                fdSpace("L:21", 21, {}, false)};
    // The first frame reaches over windows 1 and 3 of the other Space, the second lies far away
    // from them; window 5 is a member of L:20 in both.
    for (const QRectF &drawn : {QRectF(0, 0, 250, 100), QRectF(4000, 0, 100, 100)}) {
        FDWindowRow focus = w5;
        focus.rect = drawn;
        EXPECT_EQ(plan({w1, w3, focus}, focus),
                  (FDPlan{under("M:10", 1, 10, 0, {1}), under("L:20", 5, 20, 0, {5})}))
            << drawn.x();
        EXPECT_EQ(leads.leads(), (QHash<QString, quint32>{{"M:10", 1}, {"L:20", 5}}));
    }
}

// A display without the focus keeps its last bright window while it stays
// eligible; then the front-most eligible one takes over, and a display that
// is gone is forgotten.
TEST_F(DimPlanTest, ARememberedLeadHoldsUntilItIsNoLongerEligible) {
    // Called for its effect on the memory: the focus on window 2 makes it the lead of display 1.
    plan(all, w2);
    EXPECT_EQ(leads.leads().value("1"), 2u);
    EXPECT_EQ(plan(all, w5).first(), under("1", 2, 10, 0, {2}))
        << "the remembered lead wins over window 1 in front";

    // Same number, but 30 by 30 instead of 90 by 90, which is too small to lead.
    FDWindowRow small = w2;
    small.rect = QRectF(0, 0, 30, 30);
    EXPECT_EQ(plan({w1, small, w3, w4, w5}, w5).first(), under("1", 1, 10, 0, {1}));
    EXPECT_EQ(leads.leads().value("1"), 1u);

    contexts.removeLast();
    plan(all, w1);
    EXPECT_EQ(leads.leads(), (QHash<QString, quint32>{{"1", 1}}));
    plan({}, std::nullopt);
    EXPECT_TRUE(leads.leads().isEmpty()) << "no candidate: forgotten";
}

} // namespace
