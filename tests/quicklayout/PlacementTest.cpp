/*
 * Checks where a window is planned to go, without moving one. The first tests hand literal
 * rectangles to QLGeometry, QLRegionRect and QLScreenForRect, or go through QLPlan by way of the
 * plan helper. The last ones add displays to the simulated desktop and feed what QLScreens reads
 * from it into the same planning. Expected targets are worked out from usable areas, with y
 * growing downwards. Where a refused plan has its target checked, it is the window's current
 * frame.
 */
#include "platform/sim/SimDesktop.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QLScreens.h"
#include "quicklayout/QuickLayoutAction.h"
#include "support/LYTestFixture.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A display left of and above the first one.
const QRectF Upper(-1920, -800, 1920, 1080);

QLScreenRecord screen(const QString &id, const QRectF &usable, std::optional<QRectF> whole = std::nullopt) {
    return QLScreenRecord{id, id, usable, whole};
}

struct Plan {
    bool ok = false;
    QRectF target;
    QString error;
};

// Keeps verdict, target and error text together, so that a test can check the target of a refused
// plan as well.
Plan plan(const QString &action, const QList<QLScreenRecord> &screens, const QRectF &current,
          const std::optional<QJsonObject> &region = std::nullopt,
          const std::optional<QRectF> &previous = std::nullopt) {
    Plan result;
    LYError error;
    result.ok = QLPlan(action, screens, region, previous, current, &result.target, &error);
    result.error = error.description;
    return result;
}

TEST(PlacementTest, NamedActionsOnAUsableArea) {
    const QRectF window(-1700, -700, 800, 600);
    // The middle third starts at -1920 + 1920 / 3 = -1280. Centring the 800 x 600 window gives x =
    // -1920 + (1920 - 800) / 2 = -1360 and y = -800 + (1080 - 600) / 2 = -560.
    const std::pair<const char *, QRectF> rows[] = {
        {"left", QRectF(-1920, -800, 960, 1080)},
        {"right", QRectF(-960, -800, 960, 1080)},
        {"top", QRectF(-1920, -800, 1920, 540)},
        {"bottomRight", QRectF(-960, -260, 960, 540)},
        {"middleThird", QRectF(-1280, -800, 640, 1080)},
        {"rightTwoThirds", QRectF(-1280, -800, 1280, 1080)},
        {"center", QRectF(-1360, -560, 800, 600)},
        {"moveTopRight", QRectF(-800, -800, 800, 600)},
        {"maximize", Upper},
    };
    for (const auto &[action, expected] : rows)
        EXPECT_EQ(QLGeometry(action, window, Upper), expected) << action;
}

// Halves of odd sizes round half away from zero; centring is never rounded.
TEST(PlacementTest, RoundingHalfAwayFromZero) {
    const QRectF odd(-3, -5, 1001, 887);
    // Origin and size are rounded separately: x goes from 497.5 to 498 and the width from 500.5 to
    // 501, so the half ends at 999, one point past the area's edge at 998.
    EXPECT_EQ(QLGeometry("right", QRectF(), odd), QRectF(498, -5, 501, 887));   // -2.5 -> -3 + 501
    EXPECT_EQ(QLGeometry("bottom", QRectF(), odd), QRectF(-3, 439, 1001, 444)); // 438.5 -> 439
    // x is -3 + (1001 - 100) / 2 = 447.5 and keeps its fraction; y is -5 + (887 - 101) / 2 = 388.
    EXPECT_EQ(QLGeometry("center", QRectF(0, 0, 100, 101), odd), QRectF(447.5, 388, 100, 101));
}

// One point of rounding by the application is tolerated; left, maximize,
// right, left again.
TEST(PlacementTest, CycleRunsLeftMaximizeRight) {
    const QList<QLScreenRecord> screens{screen("upper", Upper)};
    // The step is read from the current frame alone, since no previous frame is passed. A frame
    // that matches no step starts over with the left half, as the first and last rows show.
    const std::pair<QRectF, QRectF> rows[] = {
        {QRectF(-1500, -500, 640, 480), QRectF(-1920, -800, 960, 1080)},
        {QRectF(-1920, -800, 960, 1079), Upper},
        {QRectF(-1920, -800, 1920, 1079), QRectF(-960, -800, 960, 1080)},
        {QRectF(-960, -800, 960, 1080), QRectF(-1920, -800, 960, 1080)},
        {QRectF(-1916, -800, 960, 1080), QRectF(-1920, -800, 960, 1080)}, // 4 points off: not the left half
    };
    for (const auto &[current, expected] : rows)
        EXPECT_EQ(plan("cycle", screens, current).target, expected) << current.x() << "," << current.width();
}

TEST(PlacementTest, EveryPlaceActionStaysInsideTheUsableArea) {
    const QRectF window(-1000, 70, 600, 500);
    for (const double width : {1280.0, 1512.0, 1920.0, 2560.0}) {
        const QRectF usable(-width, 43, width, 901);
        for (const QuickLayoutAction &action : QLActions()) {
            // Actions without the place flag are left out: this loop has a single area to offer,
            // with no other display and no remembered frame.
            if (!action.place)
                continue;
            const QRectF planned = QLGeometry(action.id, window, usable);
            // One point of slack is needed because start and size round apart. The lower half of
            // 901 starts at 43 + 450.5, rounded to 494, and is 451 high, so it ends at 945 while
            // the area ends at 944.
            EXPECT_TRUE(usable.adjusted(-1, -1, 1, 1).contains(planned))
                << action.id.toStdString() << " " << width;
        }
    }
}

TEST(PlacementTest, ScreenOfARectangle) {
    const QList<QLScreenRecord> screens{screen("a", QRectF(0, 0, 100, 100)),
                                        screen("b", QRectF(100, 0, 100, 100))};
    EXPECT_EQ(QLScreenForRect(screens, QRectF(150, 10, 100, 50))->id, "b");
    EXPECT_EQ(QLScreenForRect(screens, QRectF(50, 10, 100, 50))->id, "a") << "equal parts: the earlier";
    EXPECT_EQ(QLScreenForRect(screens, QRectF(500, 500, 10, 10))->id, "a") << "on none: the first";
    // Without screens there is no first one to fall back to, so a caller has to check the pointer
    // before using it.
    EXPECT_EQ(QLScreenForRect({}, QRectF(0, 0, 10, 10)), nullptr);
}

// One and Two have the same whole size but usable heights of 993 and 1030, which shows that equal
// resolution is judged by the whole area.
const QLScreenRecord One = screen("one", QRectF(0, 30, 1920, 993), QRectF(0, 0, 1920, 1080));
const QLScreenRecord Two = screen("two", QRectF(-1920, 20, 1920, 1030), QRectF(-1920, 0, 1920, 1080));
const QLScreenRecord Smaller = screen("small", QRectF(-1512, 33, 1512, 892), QRectF(-1512, 0, 1512, 982));
const QString OneDisplay = "当前只有一块显示器。";
const QString NotSameResolution =
    "此快捷键沿用 BetterSnapTool 的原设置：两块显示器需使用相同分辨率；窗口未移动。"
    "需要按比例适配时，请设置“移到下一显示器（按比例）”。";

// An empty error marks a row that is expected to succeed; the other rows expect the window's own
// frame as target.
struct NextRow {
    const char *action;
    QList<QLScreenRecord> screens;
    QRectF expected;
    QString error;
};

TEST(PlacementTest, NextDisplayActions) {
    const QRectF window(200, 100, 800, 600);
    // The window lies on One. nextSameResolution keeps its offset from the usable corner: x is 200
    // - 1920 = -1720 and y is 100 - 30 + 20 = 90. nextDisplay scales offset and size by the ratio
    // of the usable areas, so x is 200 * 0.7875 - 1512 = -1354.5 and the width is 630.
    const NextRow rows[] = {
        {"nextSameResolution", {One, Two}, QRectF(-1720, 90, 800, 600), {}},
        {"nextSameResolution", {One, Smaller}, window, NotSameResolution},
        {"nextSameResolution", {One}, window, OneDisplay},
        {"nextCenter", {One}, window, OneDisplay},
        {"nextMaximize", {One, Two}, Two.rect, {}},
        {"nextMaximize", {Two, One}, Two.rect, {}}, // wraps to the first
        {"nextCenter", {One, Two}, QRectF(-1360, 235, 800, 600), {}},
        {"nextDisplay",
         {One, Smaller},
         QRectF(200 * 1512.0 / 1920 - 1512, (100 - 30) * 892.0 / 993 + 33, 800 * 1512.0 / 1920,
                600 * 892.0 / 993),
         {}},
    };
    for (const NextRow &row : rows) {
        const Plan result = plan(row.action, row.screens, window);
        EXPECT_EQ(result.ok, row.error.isEmpty()) << row.action;
        EXPECT_EQ(result.error, row.error) << row.action;
        EXPECT_EQ(result.target, row.expected) << row.action;
    }
}

TEST(PlacementTest, RegionsKeepOrScaleTheirOffsetAndStayInside) {
    QJsonObject region{{"rect", QJsonObject{{"x", -1600}, {"y", -650}, {"width", 800}, {"height", 600}}},
                       {"screen", QJsonObject{{"x", -1920}, {"y", -800}, {"width", 1920}, {"height", 1080}}},
                       {"scale", false},
                       {"placement", "current"},
                       {"displayID", "gone"}};
    const QLScreenRecord small = screen("small", QRectF(0, 50, 960, 540));
    // The sample sits 320 right of and 150 below its display's corner, which leads to (320, 200)
    // here. The height is cut to the 540 available, so y goes back to 50, and x moves left to 960
    // - 800 = 160 to fit the right edge.
    EXPECT_EQ(QLRegionRect(region, small), QRectF(160, 50, 800, 540));
    // The display is half as wide and half as high as the sampled one, so the factor is 0.5: x is
    // 160 and y is 50 + 75 = 125.
    region["scale"] = true;
    EXPECT_EQ(QLRegionRect(region, small), QRectF(160, 125, 400, 300));
    region["scale"] = 1; // as the region editor writes it
    EXPECT_EQ(plan("sample", {small}, QRectF(10, 60, 300, 300), region).target, QRectF(160, 125, 400, 300));

    // Original placement needs the display named by displayID. That id is not among the screens,
    // so the plan is refused instead of falling back to the window's display.
    region["placement"] = "original";
    const Plan missing = plan("sample", {small}, QRectF(10, 60, 300, 300), region);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "模板显示器未连接；可在布局设置中改为当前窗口所在显示器。");
    EXPECT_EQ(missing.target, QRectF(10, 60, 300, 300));
    // Now the id is found, and the target lies on One although small is the window's screen. The
    // widths match, so x stays 320, while the offset in y and the height shrink by 993 / 1080.
    region["displayID"] = "one";
    EXPECT_EQ(plan("sample", {small, One}, QRectF(10, 60, 300, 300), region).target,
              QRectF(320, 30 + 150 * 993.0 / 1080, 800, 600 * 993.0 / 1080));
}

// The remembered frame goes back onto the display it belongs to, not the
// window's current one, and is fitted into it.
TEST(PlacementTest, PreviousFrameReturnsFittedIntoItsOwnDisplay) {
    const QList<QLScreenRecord> screens{One, Two};
    const Plan none = plan("previous", screens, QRectF(100, 100, 800, 600));
    EXPECT_EQ(none.error, "这个窗口还没有可恢复的位置记录。");
    // The frame belongs to Two, whose usable area ends at y = 1050. From 500 a height of 900 would
    // reach 1400, so y moves up to 150 and the size is kept.
    EXPECT_EQ(
        plan("previous", screens, QRectF(100, 100, 800, 600), std::nullopt, QRectF(-1800, 500, 800, 900))
            .target,
        QRectF(-1800, 150, 800, 900));
    EXPECT_EQ(
        plan("previous", screens, QRectF(100, 100, 800, 600), std::nullopt, QRectF(-1900, 40, 2400, 1200))
            .target,
        QRectF(-1920, 20, 1920, 1030));
}

// The screens as the quick layout reads them from the displays: top-left
// coordinates, usable areas without the menu bar and the Dock.
class ScreensPlanTest : public LYTestFixture {
  protected:
    ScreensPlanTest() {
        // Margins of 25 above and 70 below leave 982 - 95 = 887 points of usable height.
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .name = "内建显示器",
                              .uuid = "BUILT-IN",
                              .reserved = QMarginsF(0, 25, 0, 70)});
    }
    void plugExternal() {
        desktop().addDisplay({.bounds = QRectF(1512, -200, 2560, 1440), .name = "LG", .uuid = "EXTERNAL"});
    }
};

TEST_F(ScreensPlanTest, ScreensComeInTopLeftCoordinatesWithTheDockTakenOff) {
    plugExternal();
    const QList<QLScreenRecord> screens = QLScreens();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].id, "BUILT-IN");
    EXPECT_EQ(screens[0].name, "内建显示器");
    EXPECT_EQ(screens[0].rect, QRectF(0, 25, 1512, 887));
    EXPECT_EQ(screens[0].full, QRectF(0, 0, 1512, 982));
    EXPECT_EQ(screens[1].rect, QRectF(1512, -175, 2560, 1415));
    EXPECT_EQ(screens[1].full, QRectF(1512, -200, 2560, 1440));
}

TEST_F(ScreensPlanTest, EveryActionOnOneAndOnTwoDisplays) {
    const QRectF window(100, 100, 800, 600);
    struct Row {
        const char *action;
        QRectF one;                  // planned with the built-in display alone
        std::optional<QRectF> two{}; // with the external one beside it, when that differs
    };
    const QRectF usable(0, 25, 1512, 887);
    const QRectF external(1512, -175, 2560, 1415);
    // The upper half of 887 is 443.5, rounded to 444, and the lower one starts at 25 + 443.5,
    // rounded to 469. Rows that expect the window itself are refusals: no second display,
    // different resolutions, or no remembered frame.
    const Row rows[] = {
        {"maximize", usable},
        {"center", QRectF(356, 168.5, 800, 600)},
        {"left", QRectF(0, 25, 756, 887)},
        {"right", QRectF(756, 25, 756, 887)},
        {"top", QRectF(0, 25, 1512, 444)},
        {"bottom", QRectF(0, 469, 1512, 444)},
        {"topLeft", QRectF(0, 25, 756, 444)},
        {"topRight", QRectF(756, 25, 756, 444)},
        {"bottomLeft", QRectF(0, 469, 756, 444)},
        {"bottomRight", QRectF(756, 469, 756, 444)},
        {"leftThird", QRectF(0, 25, 504, 887)},
        {"middleThird", QRectF(504, 25, 504, 887)},
        {"rightThird", QRectF(1008, 25, 504, 887)},
        {"leftTwoThirds", QRectF(0, 25, 1008, 887)},
        {"rightTwoThirds", QRectF(504, 25, 1008, 887)},
        {"moveTopLeft", QRectF(0, 25, 800, 600)},
        {"moveTopRight", QRectF(712, 25, 800, 600)},
        {"cycle", QRectF(0, 25, 756, 887)},
        {"nextDisplay", window,
         QRectF(100 * 2560.0 / 1512 + 1512, 75 * 1415.0 / 887 - 175, 800 * 2560.0 / 1512,
                600 * 1415.0 / 887)},
        {"nextCenter", window, QRectF(2392, 232.5, 800, 600)},
        {"nextMaximize", window, external},
        {"nextSameResolution", window, window},
        {"previous", window, window},
    };
    // One display has to come first, as the external one stays plugged in once added.
    for (const bool two : {false, true}) {
        if (two)
            plugExternal();
        const QList<QLScreenRecord> screens = QLScreens();
        for (const Row &row : rows) {
            const Plan result = plan(row.action, screens, window);
            EXPECT_EQ(result.target, two ? row.two.value_or(row.one) : row.one)
                << row.action << (two ? " on two" : " on one");
            // No successful row has the window's own frame as its target, so an unchanged target
            // stands for a refused plan.
            EXPECT_EQ(result.ok, result.target != window) << row.action;
        }
    }
}

} // namespace
