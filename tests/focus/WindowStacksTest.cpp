/*
 * Follows window data from raw values to finished stacks. The first tests give the parsers for
 * rectangles, identifiers and rows hand-made values, many of them malformed, and expect the bad
 * ones to be dropped. The fixture's tests then read a simulated desktop with two Spaces through
 * FDReadWindowStacks, which yields a planning stack and, on request, a pointer stack, the hidden
 * processes and a list of window numbers. The fixture keeps the owner states between reads, so
 * time and order matter in the test of their age. The last test compares the two coordinate
 * systems in which displays are described.
 */
#include "focus/FDScreenDescriptor.h"
#include "focus/FDWindowStacks.h"
#include "focus/FocusRows.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWindowServer.h"
#include "support/LYTestFixture.h"

#include <QVariantList>
#include <cmath>
#include <limits>

namespace {

// The largest value a window number can take; used as the inclusive upper limit for identifiers.
constexpr quint32 U32 = std::numeric_limits<quint32>::max();

// An empty rectangle doubles as the answer for bad input. That is unambiguous, because a valid
// rectangle needs a width and a height above zero. Origins may be negative or fractional, as on a
// display to the left of the main one.
TEST(FocusRects, AreFourFiniteNumbersWithAPositiveSize) {
    // Comparisons with NaN are false, so a plain test for too small a value would let it through;
    // it needs a check of its own.
    const double nan = std::nan("");
    const struct {
        QVariant value;
        QRectF rect;
    } cases[] = {
        {QVariantList{1, 2, 3, 4}, QRectF(1, 2, 3, 4)},
        {QVariantList{-1512.5, 98, 1512, 982}, QRectF(-1512.5, 98, 1512, 982)},
        {QVariantList{0, 0, 0, 10}, QRectF()},
        {QVariantList{0, 0, 10, -1}, QRectF()},
        {QVariantList{0, 0, 10}, QRectF()},
        {QVariantList{0, 0, 10, 10, 10}, QRectF()},
        {QVariantList{"0", 0, 10, 10}, QRectF()},
        {QVariantList{true, 0, 10, 10}, QRectF()},
        {QVariantList{nan, 0, 10, 10}, QRectF()},
        {QVariant(), QRectF()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FDRect(c.value), c.rect) << c.value.toString().toStdString();
    // FDArray writes the form FDRect reads, so a rectangle survives the round trip, fraction and
    // negative origin included.
    EXPECT_EQ(FDRect(FDArray(QRectF(-3, 4.25, 5, 6))), QRectF(-3, 4.25, 5, 6));
}

// Window numbers, process ids and Space ids count only as positive integral
// numbers; a Boolean true is no window 1.
TEST(FocusIdentifiers, AreIntegralNumbersAboveZeroAndNeverBooleans) {
    // QVariant would readily convert true to 1 and the text to 381, so the type has to be looked
    // at before the value. Whole doubles pass, as 381.0 shows; the limit itself passes and one
    // more is refused rather than wrapped to 0.
    const struct {
        QVariant value;
        std::optional<quint64> id;
    } cases[] = {
        {381, 381},
        {381.0, 381},
        {qulonglong(U32), U32},
        {qlonglong(U32) + 1, std::nullopt},
        {true, std::nullopt},
        {false, std::nullopt},
        {0, std::nullopt},
        {0.0, std::nullopt},
        {1.5, std::nullopt},
        {-3, std::nullopt},
        {-3.0, std::nullopt},
        {QStringLiteral("381"), std::nullopt},
        {std::nan(""), std::nullopt},
        {1e300, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FDIdentifier(c.value, U32), c.id) << c.value.toString().toStdString();
}

TEST(FocusWindowStack, AcceptsRowsOfItsLayersWithIdentifiersAndASize) {
    const QRectF box(20, 20, 40, 40);
    // Takes the row by value and replaces one entry, so each case differs from a good row in a
    // single respect.
    const auto with = [](QVariantMap row, const QString &key, const QVariant &value) {
        row.insert(key, value);
        return row;
    };
    const struct {
        const char *name;
        QVariantMap row;
        // The highest layer accepted, itself included: further down a row at layer 3 passes with a
        // maximum of 3. The same menu at 101 is therefore in or out depending on this number
        // alone.
        qint64 maxLayer;
        bool accepted;
    } cases[] = {
        {"a normal window", fdListRow(1, 10, 0, box), 3, true},
        {"a menu below the cursor level", fdListRow(1, 10, 101, box), LYCursorWindowLevel - 1, true},
        {"a menu among the planning layers", fdListRow(1, 10, 101, box), 3, false},
        {"the pointer's own window", fdListRow(1, 10, LYCursorWindowLevel, box), LYCursorWindowLevel - 1,
         false},
        {"a desktop element", fdListRow(1, 10, -2147483623, box), 3, false},
        {"a fractional layer", fdListRow(1, 10, 0.5, box), 3, false},
        {"2 points wide", fdListRow(1, 10, 0, QRectF(0, 0, 2, 2)), 3, true},
        {"1.9 points wide", fdListRow(1, 10, 0, QRectF(0, 0, 1.9, 40)), 3, false},
        {"1 point high", fdListRow(1, 10, 0, QRectF(0, 0, 40, 1)), 3, false},
        {"an infinite coordinate", fdListRow(1, 10, 0, QRectF(INFINITY, 0, 40, 40)), 3, false},
        {"a Boolean window number", fdListRow(true, 10, 0, box), 3, false},
        {"window number 0", fdListRow(0, 10, 0, box), 3, false},
        {"a fractional window number", fdListRow(2.5, 10, 0, box), 3, false},
        {"a window number as text", fdListRow("1", 10, 0, box), 3, false},
        {"a Boolean process", fdListRow(1, true, 0, box), 3, false},
        {"process 0", fdListRow(1, 0, 0, box), 3, false},
        {"no bounds", with(fdListRow(1, 10, 0, box), LYWindowBoundsKey, QVariant()), 3, false},
        {"bounds as a list", with(fdListRow(1, 10, 0, box), LYWindowBoundsKey, FDArray(box)), 3, false},
    };
    // One row per call, so a size of 1 or 0 says whether that row was accepted. A bad row is
    // skipped; it does not make the call fail.
    for (const auto &c : cases)
        EXPECT_EQ(FDWindowStackInRange({c.row}, {}, c.maxLayer).size(), c.accepted ? 1 : 0) << c.name;

    // What a row leaves out reads as the defaults; the bundle comes from the owners read.
    QVariantMap full = fdListRow(7, 10, 3, box);
    // Gives the second row values that differ from the defaults, so that reading them cannot be
    // confused with falling back to them.
    full.insert(LYWindowAlphaKey, 0.5);
    full.insert(LYWindowIsOnscreenKey, true);
    // The owners name process 10 alone. Row 6 belongs to process 11 and so keeps an empty bundle,
    // besides alpha 1 and off screen.
    const FDWindowStack rows = FDWindowStackInRange({fdListRow(6, 11, 0, box), full}, {{10, "com.ten"}}, 3);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
              (FDWindowRow{.id = 6, .pid = 11, .layer = 0, .rect = box, .alpha = 1, .onScreen = false}));
    EXPECT_EQ(rows[1], (FDWindowRow{.id = 7,
                                    .pid = 10,
                                    .layer = 3,
                                    .rect = box,
                                    .alpha = 0.5,
                                    .onScreen = true,
                                    .bundleID = "com.ten"}));
}

// A display with two Spaces; an editor with two windows in the first, a
// third window in the second Space, and a hidden-able viewer.
class WindowStacksTest : public LYTestFixture {
  protected:
    // Windows added later lie further in front, so the viewer's window leads the stacks. The move
    // to the second Space takes elsewhere off the screen without closing it.
    WindowStacksTest() {
        display = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        second = desktop().spaces().addSpace(display);
        front = &editor.addWindow({.title = "Front", .frame = QRectF(100, 100, 600, 400)});
        elsewhere = &editor.addWindow({.title = "Elsewhere", .frame = QRectF(50, 50, 600, 400)});
        desktop().spaces().moveWindow(elsewhere->number(), second);
        viewerWindow = &viewer.addWindow({.title = "Viewer", .frame = QRectF(300, 300, 500, 300)});
    }

    // The output pointers are optional: null means the caller does not want that part. The owner
    // states are passed in every call, which is what lets one read reuse what an earlier one
    // learned.
    FDWindowStack read(bool bundles, FDWindowStack *pointer = nullptr, QSet<qint32> *hidden = nullptr,
                       QList<quint32> *all = nullptr) {
        return FDReadWindowStacks(bundles, pointer, hidden, &states, all);
    }

    quint32 display = 0;
    quint64 second = 0;
    SimApplication &editor = desktop().launchApplication({"com.example.editor", "Editor"});
    SimApplication &viewer = desktop().launchApplication({"com.example.viewer", "Viewer"});
    SimWindow *front = nullptr, *elsewhere = nullptr, *viewerWindow = nullptr;
    FDOwnerStates states;
};

TEST_F(WindowStacksTest, OnScreenWindowsComeFirstAndEachWindowOnce) {
    QList<quint32> all;
    FDWindowStack pointer;
    const FDWindowStack planning = read(false, &pointer, nullptr, &all);
    // The two visible windows come front to back, and the one from the other Space follows them
    // although it was added before the viewer's.
    EXPECT_EQ(fdIDs(planning),
              (QList<quint32>{viewerWindow->number(), front->number(), elsewhere->number()}));
    EXPECT_EQ(planning[0].onScreen, true);
    EXPECT_EQ(planning[2].onScreen, false) << "the window of the other Space";
    EXPECT_EQ(fdIDs(pointer), (QList<quint32>{viewerWindow->number(), front->number()}));
    // Compared as sets, which leaves the order of these numbers open.
    EXPECT_EQ(QSet<quint32>(all.begin(), all.end()),
              (QSet<quint32>{viewerWindow->number(), front->number(), elsewhere->number()}));
}

// A menu can block a predicted click, so the pointer stack has it; the dim
// plan deals only with normal and floating windows; the pointer's own
// window blocks nothing.
TEST_F(WindowStacksTest, MenusJoinOnlyThePointerStackAndThePointersWindowNeither) {
    SimWindow &menu = editor.addWindow({.title = "Menu", .frame = QRectF(20, 20, 40, 40), .layer = 101});
    SimApplication &server = desktop().launchApplication({"com.apple.WindowServer", "WindowServer"});
    // Lies exactly at the cursor level, the layer that the row cases above refuse with a maximum
    // one below it.
    server.addWindow({.frame = QRectF(0, 0, 32, 32), .layer = LYCursorWindowLevel, .accessible = false});

    FDWindowStack pointer;
    const FDWindowStack planning = read(false, &pointer);
    // The menu leads because it lies at the higher layer. The full comparison also shows that the
    // cursor's window is missing.
    EXPECT_EQ(fdIDs(pointer), (QList<quint32>{menu.number(), viewerWindow->number(), front->number()}));
    EXPECT_FALSE(fdIDs(planning).contains(menu.number()));
}

TEST_F(WindowStacksTest, BundlesAreReadOnlyWhenAskedFor) {
    QSet<qint32> hidden;
    // The hidden processes are asked for as well, so the owners are looked up in both reads; still
    // the bundles stay empty unless the first argument wants them.
    for (const FDWindowRow &row : read(false, nullptr, &hidden))
        EXPECT_EQ(row.bundleID, "") << row.id;
    const FDWindowStack rows = read(true, nullptr, &hidden);
    EXPECT_EQ(rows[0].bundleID, "com.example.viewer");
    EXPECT_EQ(rows[1].bundleID, "com.example.editor");
}

// The workspace is asked about a process at most once per 2 seconds: a hide
// within that time shows only once its cached state is removed (which the
// dimmer does when the workspace reports the hide).
TEST_F(WindowStacksTest, OwnerStatesAreReadAtMostEveryTwoSecondsAndForgottenWithTheirWindows) {
    QSet<qint32> hidden;
    read(false, nullptr, &hidden);
    EXPECT_TRUE(hidden.isEmpty());
    ASSERT_TRUE(states.contains(viewer.pid()));

    viewer.hide();
    read(false, nullptr, &hidden);
    EXPECT_TRUE(hidden.isEmpty()) << "the state read a moment ago still holds";
    // Dropping the state makes the next read ask the workspace again, well before the two seconds
    // are over.
    states.remove(viewer.pid());
    read(false, nullptr, &hidden);
    EXPECT_EQ(hidden, QSet<qint32>{viewer.pid()});

    viewer.unhide();
    // The hidden state was read at 0 s. At 1.9 s it still holds, though the application is visible
    // again; at 2.0 s it has reached its age limit and is read anew.
    dispatch().advance(1.9);
    read(false, nullptr, &hidden);
    EXPECT_EQ(hidden, QSet<qint32>{viewer.pid()});
    dispatch().advance(0.1);
    read(false, nullptr, &hidden);
    // The same set was passed to all these reads and is empty again here, so a read replaces its
    // content instead of adding to it.
    EXPECT_TRUE(hidden.isEmpty());

    // Leaves no window of the viewer behind, and its state goes in the same read. Otherwise the
    // map would grow with every process that ever had a window.
    viewer.quit();
    read(false, nullptr, &hidden);
    EXPECT_FALSE(states.contains(viewer.pid()));
    EXPECT_TRUE(states.contains(editor.pid()));
}

// The descriptors keep the screen list's order (the menu-bar screen first);
// the geometry is ordered by display number.
TEST_F(WindowStacksTest, DescriptorsFollowTheScreenListAndGeometryTheDisplayNumbers) {
    const quint32 other = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080), .hasUUID = false});
    // The main display's corner is the origin, so this shifts both: the new display moves from
    // 1512 to 0 and the first one from 0 to -1512.
    desktop().setMainDisplay(other);

    const QList<FDScreenDescriptor> descriptors = FDDisplayDescriptors();
    ASSERT_EQ(descriptors.size(), 2);
    EXPECT_EQ(descriptors[0].id.toUInt(), other);
    EXPECT_EQ(descriptors[0].uuid, "") << "no UUID from the system";
    EXPECT_EQ(descriptors[0].cg, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(descriptors[1].id.toUInt(), display);
    EXPECT_EQ(descriptors[1].uuid, "LAPTOP");
    EXPECT_EQ(descriptors[1].cg, QRectF(-1512, 0, 1512, 982));
    // The y is counted upward from the bottom of the main display: 1080 - (0 + 982) = 98. Both
    // displays share a top edge, so the shorter one ends 98 points higher.
    EXPECT_EQ(descriptors[1].ns, QRectF(-1512, 98, 1512, 982)) << "bottom-left based";

    // Each entry holds the display number, then the bottom-left based frame, then the top-left
    // based one. The display added first has the lower number and leads here, although it is
    // second among the descriptors.
    const QVariantList geometry = FDDisplayGeometry();
    ASSERT_EQ(geometry.size(), 2);
    EXPECT_EQ(geometry[0],
              QVariant(QVariantList{display, FDArray(descriptors[1].ns), FDArray(descriptors[1].cg)}));
    EXPECT_EQ(geometry[1].toList().first().toUInt(), other);
}

} // namespace
