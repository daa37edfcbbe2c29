/*
 * Tests the code that moves and resizes a window and then confirms the result by reading it back.
 * The table drives IGApplyBetween through callbacks into FakeWindow, which logs each call and has
 * its own clock, so order, retries and waiting time can be compared exactly. The later fixture
 * runs LYApplyInteractiveGeometry on a window of the simulated desktop, through a serial queue
 * that is drained before results are read. Both parts share the frames W and U and the area
 * Display.
 */
#include "base/Dispatch.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"
#include "quicklayout/IGApplyBetween.h"
#include "quicklayout/LYInteractiveGeometry.h"
#include "support/LYTestFixture.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Reaches from y = 30 down to 1023, the edge at which FakeWindow cuts heights.
const QRectF Display(0, 30, 1920, 993);
const QRectF W(376, 139, 1167, 775);
// Larger than W in both directions and starting further up and left. Grown to 900 while still at
// W's y of 139, a window would end at 1039, below the display, so going from W to U has to move
// first.
const QRectF U(210, 76, 1500, 900);

// An application window as the writer meets it: it cannot reach below the
// bottom of the display it stands on, and it can be made slow, late, stubborn
// or refusing. Every call is recorded; the clock moves only by the sleeps.
struct FakeWindow {
    QRectF frame;
    std::vector<QRectF> displays{Display};
    double sizeDelay = 0;                                        // a size takes effect this much later
    bool sizeMovesBack = false;                                  // a size write puts the old origin back
    bool sizeIgnored = false;                                    // size writes change nothing
    // Counts down with each size write that gets as far as this check.
    int sizesLost = 0;                                           // the first size writes change nothing
    int sizeError = 0;                                           // size writes are refused with it
    // Infinity means no limit: the current width minus infinity never wins the maximum in
    // setSize().
    double shrinkStep = std::numeric_limits<double>::infinity(); // per size write
    double minimumWidth = 0;
    int positionError = 0;
    bool positionTimesOut = false; // moves, but answers -25204

    QStringList calls{};
    std::vector<QSizeF> sizes{}; // as written
    int sleeps = 0;
    double clock = 0;
    // The clock time at which the size is due, and the size. A later delayed write replaces one
    // still waiting.
    std::optional<std::pair<double, QSizeF>> pendingSize{};
    // Filled in by callbacks(), and used when sizeMovesBack is set.
    QPointF originalOrigin{};

    QRectF displayUnder(const QPointF &point) const {
        // One point of slack on each side lets a corner just outside still count. Where two
        // displays meet, the earlier in the list wins, which is the source in the table tests.
        for (const QRectF &display : displays)
            if (display.adjusted(-1, -1, 1, 1).contains(point))
                return display;
        return displays.front();
    }
    // Called from the read callback, so a late size shows up at the first read whose clock has
    // reached the due time, not at the moment of the sleep.
    void settle() {
        if (pendingSize && pendingSize->first <= clock) {
            frame.setSize(pendingSize->second);
            pendingSize.reset();
        }
    }
    int setSize(double width, double height) {
        // Logged before any refusal, so refused and ignored writes count in the expected calls
        // too.
        calls << "size";
        sizes.emplace_back(width, height);
        if (sizeError)
            return sizeError;
        // The counter drops below zero once the losses are used up, which does no harm because it
        // is tested with > 0. An ignored or lost write still answers 0, so the writer can learn of
        // it just by reading the frame.
        if (sizeIgnored || sizesLost-- > 0)
            return 0;
        // The display is looked up from where the window stands now, so an earlier position write
        // decides which bottom edge applies.
        const QRectF display = displayUnder(frame.topLeft());
        const double bottom = display.y() + display.height();
        // The width gives way by at most shrinkStep per write and not below the minimum. From 1500
        // to 1167 with a step of 229, the first write gives 1271 and the second 1167. The height
        // is cut at the display's bottom: 900 asked at y = 139 becomes 1023 - 139 = 884.
        QSizeF size(std::max({width, frame.width() - shrinkStep, minimumWidth}),
                    std::min(height, bottom - frame.y()));
        // Done after the size is worked out, so the height was cut for the place the window had
        // before jumping back.
        if (sizeMovesBack)
            frame.moveTopLeft(originalOrigin);
        if (sizeDelay > 0)
            pendingSize = {{clock + sizeDelay, size}};
        else
            frame.setSize(size);
        return 0;
    }
    // The lambdas hold this object's address, so it must stay in place while they are used. Call
    // it before the first write, since it also notes the origin that sizeMovesBack returns to.
    IGCallbacks callbacks(bool slow) {
        originalOrigin = frame.topLeft();
        return IGCallbacks{
            .read =
                [this] {
                    calls << "read";
                    settle();
                    return frame;
                },
            .setPosition =
                [this](double x, double y) {
                    calls << "position";
                    if (positionError)
                        return positionError;
                    // A refused position has returned by now without moving. A timed-out one does
                    // move and still answers with an error, so the answer alone does not tell what
                    // happened.
                    frame.moveTopLeft(QPointF(x, y));
                    return positionTimesOut ? -25204 : 0;
                },
            .setSize = [this](double width, double height) { return setSize(width, height); },
            .now = [this] { return clock; },
            .sleep =
                [this](double seconds) {
                    ++sleeps;
                    // Nothing else advances the clock, so its final value is the total time slept,
                    // which is what a row's limit is compared with.
                    clock += seconds;
                },
            .slow = slow,
        };
    }
};

// One case of the table. Rows name their fields, and designated initialisers must follow the order
// of declaration, so a new field has to be placed with the existing rows in mind.
struct WriteRow {
    const char *name;
    QRectF current, target;
    QRectF source = Display, destination = Display;
    // Runs after the frame and displays are set, so it can override anything in the fake.
    std::function<void(FakeWindow &)> setUp = {};
    bool slow = false;
    bool succeeds = true;
    std::optional<QStringList> calls = {}; // unchecked when absent
    int sleeps = -1;                       // unchecked when -1
    int sizeWrites = -1;                   // unchecked when -1
    std::optional<QSizeF> firstSize = {};  // of the first size write; unchecked when absent
    double within = 0;
};

class InteractiveGeometryTest : public ::testing::TestWithParam<WriteRow> {};

TEST_P(InteractiveGeometryTest, WritesInTheOrderTheFramesNeedAndConfirms) {
    const WriteRow &row = GetParam();
    FakeWindow window{.frame = row.current};
    // Source first, because displayUnder() takes the first match and falls back to the front
    // entry.
    window.displays = {row.source, row.destination};
    if (row.setUp)
        row.setUp(window);
    QRectF last;
    const bool done = IGApplyBetween(&last, row.current, row.target, row.source, row.destination,
                                     window.callbacks(row.slow));
    EXPECT_EQ(done, row.succeeds);
    if (row.calls) {
        EXPECT_EQ(window.calls, *row.calls);
    }
    // On success the reported frame must be the one the window really ended with. After a failure
    // it is left unchecked.
    if (row.succeeds) {
        EXPECT_EQ(last, window.frame);
    }
    if (row.sleeps >= 0) {
        EXPECT_EQ(window.sleeps, row.sleeps);
    }
    if (row.sizeWrites >= 0) {
        EXPECT_EQ(window.calls.count("size"), row.sizeWrites);
    }
    if (row.firstSize) {
        ASSERT_FALSE(window.sizes.empty());
        EXPECT_EQ(window.sizes.front(), *row.firstSize);
    }
    // Sleeps fall between reads, so 17 reads leave room for at most 16 of them. This holds for
    // every row, whether or not it sets its own count.
    EXPECT_LT(window.sleeps, 17) << "at most 17 reads";
    if (row.within > 0) {
        EXPECT_LE(window.clock, row.within);
    }
}

// Moves a rectangle left and up so that its coordinates turn negative: Display then starts at
// (-1920, -770). The order of writes must depend on the frames' relation to the display, not on
// their sign.
QRectF shifted(const QRectF &rect) {
    return rect.translated(-1920, -800);
}
// Its bottom is at 1080 and Display's at 1023, so the same height may fit on one and be cut on the
// other.
const QRectF LeftDisplay(-1512, 131, 1512, 949);
// Neither this nor Landscape can hold a window shaped for the other: 1600 points are too tall for
// Landscape and too wide for Portrait.
const QRectF Portrait(-1000, 0, 1000, 1800);
const QRectF Landscape(0, 0, 1800, 1000);

// Each name becomes part of a test name, so it must be unique and use just letters, digits and
// underscores. In PortraitToLandscape the first size takes the smaller of each side, min(900,
// 1600) by min(1600, 900), giving 900 by 900. That square fits both displays, so the window can
// cross before it gets its full width. A position that is refused ends the attempt without a read,
// while a size that is accepted but not applied is found by reading until the time is up.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveGeometryTest,
    ::testing::Values(
        // A size-first order would clip the height at the bottom edge.
        WriteRow{.name = "MoveBeforeGrowing",
                 .current = W,
                 .target = U,
                 .calls = QStringList{"position", "size", "read"}},
        WriteRow{.name = "ShrinkBeforeMoving",
                 .current = U,
                 .target = W,
                 .calls = QStringList{"size", "position", "read"}},
        WriteRow{.name = "AlreadyThere", .current = W, .target = W, .calls = QStringList(), .sleeps = 0},
        WriteRow{.name = "MoveOnly",
                 .current = W,
                 .target = QRectF(276, 139, 1167, 775),
                 .calls = QStringList{"position", "read"}},
        WriteRow{.name = "ResizeOnly",
                 .current = W,
                 .target = QRectF(376, 139, 1067, 775),
                 .calls = QStringList{"size", "read"}},
        WriteRow{.name = "LateSize",
                 .current = W,
                 .target = U,
                 .setUp = [](FakeWindow &w) { w.sizeDelay = 0.016; },
                 .calls = QStringList{"position", "size", "read", "read", "read"},
                 .sleeps = 2},
        WriteRow{.name = "SizeMovesTheWindowBack",
                 .current = W,
                 .target = U,
                 .setUp = [](FakeWindow &w) { w.sizeMovesBack = true; },
                 .calls = QStringList{"position", "size", "read", "position", "read"}},
        WriteRow{.name = "SizeNeverTakes",
                 .current = W,
                 .target = U,
                 .setUp = [](FakeWindow &w) { w.sizeIgnored = true; },
                 .succeeds = false,
                 .within = 0.136},
        WriteRow{.name = "ZeroCurrentFrame",
                 .current = QRectF(),
                 .target = U,
                 .succeeds = false,
                 .calls = QStringList()},
        WriteRow{.name = "ZeroTarget",
                 .current = W,
                 .target = QRectF(),
                 .succeeds = false,
                 .calls = QStringList()},
        WriteRow{.name = "ShiftedDisplayDecidesAlike",
                 .current = shifted(W),
                 .target = shifted(U),
                 .source = shifted(Display),
                 .destination = shifted(Display),
                 .calls = QStringList{"position", "size", "read"}},
        WriteRow{.name = "ToTheRightDisplay",
                 .current = QRectF(-1456, 220, 1100, 700),
                 .target = U,
                 .source = LeftDisplay,
                 .destination = Display,
                 .calls = QStringList{"position", "size", "read"},
                 .sleeps = 0},
        WriteRow{.name = "ToTheLeftDisplay",
                 .current = U,
                 .target = QRectF(-1456, 220, 1100, 700),
                 .source = Display,
                 .destination = LeftDisplay,
                 .calls = QStringList{"size", "position", "read"},
                 .sleeps = 0},
        WriteRow{.name = "NarrowerAndTallerOnTheLeft",
                 .current = QRectF(100, 80, 1500, 700),
                 .target = QRectF(-1456, 160, 1100, 900),
                 .source = Display,
                 .destination = LeftDisplay,
                 .calls = QStringList{"size", "position", "read"}},
        // Neither display holds the other's shape: through a square that fits both.
        WriteRow{.name = "PortraitToLandscape",
                 .current = QRectF(-950, 50, 900, 1600),
                 .target = QRectF(50, 50, 1600, 900),
                 .source = Portrait,
                 .destination = Landscape,
                 .calls = QStringList{"size", "position", "size", "read"},
                 .sleeps = 0,
                 .firstSize = QSizeF(900, 900)},
        WriteRow{.name = "RefusedPositionFailsAtOnce",
                 .current = QRectF(-950, 50, 900, 1600),
                 .target = QRectF(50, 50, 1600, 900),
                 .source = Portrait,
                 .destination = Landscape,
                 .setUp = [](FakeWindow &w) { w.positionError = -25205; },
                 .succeeds = false,
                 .calls = QStringList{"size", "position"},
                 .sleeps = 0},
        // Shrinking first is refused; the move is still written, and the apply fails.
        WriteRow{.name = "RefusedSizeStillMoves",
                 .current = U,
                 .target = W,
                 .setUp = [](FakeWindow &w) { w.sizeError = -25205; },
                 .succeeds = false,
                 .calls = QStringList{"size", "position"},
                 .sleeps = 0},
        // Arrived on the other display at its old size: one more size write.
        WriteRow{.name = "SizeCorrectedOnTheOtherDisplay",
                 .current = QRectF(-1456, 220, 1100, 700),
                 .target = U,
                 .source = LeftDisplay,
                 .destination = Display,
                 .setUp = [](FakeWindow &w) { w.sizesLost = 1; },
                 .calls = QStringList{"position", "size", "read", "size", "read"},
                 .sleeps = 0},
        // On the same display a lost size is waited for, never written again.
        WriteRow{.name = "NoSizeCorrectionOnTheSameDisplay",
                 .current = W,
                 .target = U,
                 .setUp = [](FakeWindow &w) { w.sizesLost = 1; },
                 .succeeds = false,
                 .sizeWrites = 1},
        WriteRow{.name = "TimedOutWriteCountsAsAccepted",
                 .current = W,
                 .target = QRectF(276, 139, 1167, 775),
                 .setUp = [](FakeWindow &w) { w.positionTimesOut = true; },
                 .calls = QStringList{"position", "read"}},
        WriteRow{.name = "SlowApplicationIsPushedWhileItConverges",
                 .current = U,
                 .target = W,
                 .setUp = [](FakeWindow &w) { w.shrinkStep = 229; },
                 .slow = true,
                 .calls = QStringList{"size", "position", "read", "size", "read"},
                 .sleeps = 0},
        // Pushed once more while it seemed to converge, then given up.
        WriteRow{.name = "SlowApplicationStuckAtItsMinimum",
                 .current = U,
                 .target = W,
                 .setUp = [](FakeWindow &w) { w.minimumWidth = 1300; },
                 .slow = true,
                 .succeeds = false,
                 .sizeWrites = 2,
                 .within = 0.466}),
    [](const ::testing::TestParamInfo<WriteRow> &info) { return info.param.name; });

// The production writer on the simulated desktop, run on a serial queue as
// the quick layout runs it.
class AccessibilityWriterTest : public LYTestFixture {
  protected:
    AccessibilityWriterTest() {
        // The whole screen, which encloses the smaller Display that apply() passes as both source
        // and destination.
        desktop().addDisplay({QRectF(0, 0, 1920, 1080)});
        app = &desktop().launchApplication({"com.example.editor", "Editor"});
        window = &app->addWindow({.title = "文稿", .frame = W});
    }
    bool apply(const QRectF &target, QString *message) {
        bool applied = false;
        // The block refers to locals of this call, so the queue has to be drained before
        // returning. It passes W as the current frame, so it suits a window that has not been
        // moved since the constructor.
        queue.async([&] {
            applied = LYApplyInteractiveGeometry(window->element(), app->pid(), message, W, target, Display,
                                                 Display);
        });
        dispatch().drain(queue.label());
        return applied;
    }

    LYSerialQueue queue{"test.writer"};
    SimApplication *app = nullptr;
    SimWindow *window = nullptr;
};

TEST_F(AccessibilityWriterTest, ReadsTheFrameFromTheWindowListOrFromAccessibility) {
    // Each step below takes one more way of reading away, and the frame must come out the same.
    // The empty element at the end has no frame at all and yields a null rectangle instead of an
    // error.
    EXPECT_EQ(LYReadInteractiveWindowFrame(window->element()), W);
    desktop().setWindowNumberLookupAvailable(false);
    EXPECT_EQ(LYReadInteractiveWindowFrame(window->element()), W);
    app->setMultipleReadSupported(false);
    EXPECT_EQ(LYReadInteractiveWindowFrame(window->element()), W);
    EXPECT_EQ(LYReadInteractiveWindowFrame(LYAXElement()), QRectF());
}

TEST_F(AccessibilityWriterTest, EnhancedUserInterfaceIsOffWhileWritingAndOnAgainAfterwards) {
    // Has to be set first: the observer calls value() on this setting, which needs one to be
    // there.
    app->setEnhancedUserInterface(true);
    QStringList seen;
    // Notes the setting at the moment of each write, which a check after the call could not show.
    // Reads are left out, so the list holds just the writes in their order.
    desktop().setWindowCallObserver([&](SimWindow &, const QString &attribute, bool write) {
        if (write)
            seen << attribute + (app->enhancedUserInterface().value() ? " on" : " off");
    });
    QString message;
    EXPECT_TRUE(apply(U, &message));
    EXPECT_EQ(window->frame(), U);
    EXPECT_EQ(seen, (QStringList{"AXPosition off", "AXSize off"}));
    // Must be restored to what it was, since the application had it on before the call.
    EXPECT_EQ(app->enhancedUserInterface(), true);
}

TEST_F(AccessibilityWriterTest, AFrameWithinThreePointsCostsNoCall) {
    app->setEnhancedUserInterface(true);
    QString message;
    // Each value is off by exactly 3, some up and some down, so the limit itself still counts as
    // being there.
    EXPECT_TRUE(apply(QRectF(W.x() + 3, W.y() - 3, W.width() + 3, W.height() - 3), &message));
    EXPECT_EQ(window->writeCount("AXPosition") + window->writeCount("AXSize"), 0);
    // The setting is not touched either: with nothing to write there is no reason to switch it off
    // and on.
    EXPECT_EQ(app->writeCount("AXEnhancedUserInterface"), 0);
}

TEST_F(AccessibilityWriterTest, ARefusedWriteFailsAtOnceWithItsText) {
    window->setAttributeError("AXSize", -25205);
    const double before = LYUptime();
    QString message;
    // The target differs from W in width alone, 1067 against 1167, so the refused size is the one
    // write needed.
    EXPECT_FALSE(apply(QRectF(376, 139, 1067, 775), &message));
    EXPECT_EQ(message, "窗口已尝试调整，但应用的最小尺寸、边界限制或响应延迟使结果未能及时确认。");
    // An unchanged uptime shows that no time was spent waiting for a size that had already been
    // refused.
    EXPECT_EQ(LYUptime(), before) << "no verification pass";

    // Starts as true so that the false below must come from the call. The apply() helper does not
    // fit here, since it passes the fixture's own element and process.
    bool applied = true;
    queue.async(
        [&] { applied = LYApplyInteractiveGeometry(LYAXElement(), 0, &message, W, U, Display, Display); });
    dispatch().drain(queue.label());
    EXPECT_FALSE(applied);
    EXPECT_EQ(message, "窗口位置或尺寸无效。");
}

} // namespace
