/*
 * Tests how window records read through Accessibility are paired with the rows of the window
 * server's list, and how the raw values behind both are read. match() turns compact Record and Row
 * literals into items and parsed rows and gives, for each record, the index of its row or -1. A
 * pairing needs the same process and the normal layer, then an agreeing frame, number or title,
 * and it has to be one to one: where two candidates remain on either side, the record stays
 * without a row.
 */
#include "catalog/LYWindowRows.h"
#include "platform/WindowServer.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// NaN makes each ordered comparison false, so a test for "more than 3 points off" alone would let
// it through; non-finite values need a check of their own.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The default pid equals the one in Row, so a case spells out only what it is about. An axWindowID
// of 0 means that the number is not known.
struct Record {
    qint32 pid = 10;
    quint32 axWindowID = 0;
    QRectF frame{};
    QString title{};
};

// pid and layer are variants so that a case can put in a value of the wrong type, such as true for
// a process id.
struct Row {
    QVariant pid = 10;
    QVariant layer = 0;
    quint32 number = 0;
    QRectF bounds{};
    QString name{};
};

QVariantMap rowMap(const Row &row) {
    QVariantMap map{{LYWindowOwnerPIDKey, row.pid},
                    {LYWindowLayerKey, row.layer},
                    {LYWindowNumberKey, row.number},
                    {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, row.bounds.x()},
                                                    {LYWindowBoundsYKey, row.bounds.y()},
                                                    {LYWindowBoundsWidthKey, row.bounds.width()},
                                                    {LYWindowBoundsHeightKey, row.bounds.height()}}}};
    // Leaves the key out altogether when there is no name, so the cases without row titles test a
    // missing value and not an empty string.
    if (!row.name.isEmpty())
        map.insert(LYWindowNameKey, row.name);
    return map;
}

// Each record's unique row index among the rows, -1 for none.
std::vector<int> match(const std::vector<Record> &records, const std::vector<Row> &rows) {
    // The whole list has to be complete before the first lookup, because whether a row is free for
    // one record depends on what the others claim.
    LYWindowItems items;
    for (const Record &r : records) {
        auto item = std::make_shared<LYWindowItem>();
        item->pid = r.pid;
        item->axWindowID = r.axWindowID;
        item->frame = r.frame;
        item->title = r.title;
        items.append(item);
    }
    QList<LYWindowRow> read;
    // Rows pass through the real reader, so a value of the wrong type is dropped here just as it
    // is in the test of malformed rows below.
    for (const Row &row : rows)
        read.append(LYWindowRow::read(rowMap(row)));
    std::vector<int> found;
    for (const LYWindowItemRef &item : items) {
        const auto index = LYUniqueWindowRow(*item, items, read);
        // 0 is a valid index, so a missing match needs a value outside the range.
        found.push_back(index ? int(*index) : -1);
    }
    return found;
}

const QRectF frame(100, 100, 800, 600);

TEST(WindowRowMatchingTest, OnlyOneToOneMatchesCount) {
    struct Case {
        const char *name;
        std::vector<Record> records;
        std::vector<Row> rows;
        // One entry for each record, in the order of records, giving a position in rows.
        std::vector<int> expected;
    };
    const QRectF left(-1440, -200, 800, 600);
    // The tolerance holds for each of the four numbers. adjusted(3, 3, 6, 6) moves the origin by 3
    // and widens both sides by 6 − 3 = 3, so all four are exactly 3.0 off and still match.
    // adjusted(3.01, 0, 3.01, 0) shifts only x, by 3.01, and that is already too much.
    const std::vector<Case> cases{
        {"a display left of and above the main one", {{.frame = left}}, {{.bounds = left}}, {0}},
        {"exactly 3.0 points off on every number",
         {{.frame = frame}},
         {{.bounds = frame.adjusted(3, 3, 6, 6)}},
         {0}},
        {"more than 3.0 points off",
         {{.frame = frame}},
         {{.bounds = frame.adjusted(3.01, 0, 3.01, 0)}},
         {-1}},
        {"another process never matches",
         {{.frame = frame, .title = "Inbox"}},
         {{.pid = 11, .bounds = frame, .name = "Inbox"}},
         {-1}},
        {"a row off the normal layer", {{.frame = frame}}, {{.layer = 3, .bounds = frame}}, {-1}},
        {"a Boolean is no process id", {{.pid = 1, .frame = frame}}, {{.pid = true, .bounds = frame}}, {-1}},
        {"two matching rows give none", {{.frame = frame}}, {{.bounds = frame}, {.bounds = frame}}, {-1}},
        {"titles tell two rows at one place apart",
         {{.frame = frame, .title = "B"}},
         {{.bounds = frame, .name = "A"}, {.bounds = frame, .name = "B"}},
         {1}},
        {"without row titles process and frame decide",
         {{.frame = frame, .title = "Inbox"}},
         {{.bounds = frame}},
         {0}},
        {"two records without numbers on one row both stay without it",
         {{.frame = frame}, {.frame = frame}},
         {{.bounds = frame}},
         {-1, -1}},
        {"the exact number keeps its row though a record without one fits it too",
         {{.axWindowID = 7, .frame = frame}, {.frame = frame}},
         {{.number = 7, .bounds = frame}},
         {0, -1}},
        {"three windows of one size told apart by their numbers",
         {{.axWindowID = 7, .frame = frame, .title = "x"},
          {.axWindowID = 8, .frame = frame, .title = "x"},
          {.axWindowID = 9, .frame = frame}},
         {{.number = 9, .bounds = frame, .name = "x"},
          {.number = 8, .bounds = frame},
          {.number = 7, .bounds = frame}},
         {2, 1, 0}},
        {"an exact number without its row finds no other",
         {{.axWindowID = 7, .frame = frame}},
         {{.number = 8, .bounds = frame}},
         {-1}},
        {"the right number with a frame too far off",
         {{.axWindowID = 7, .frame = frame}},
         {{.number = 7, .bounds = frame.translated(4, 0)}},
         {-1}},
        {"two elements claiming one number both stay without a row",
         {{.axWindowID = 7, .frame = frame}, {.axWindowID = 7, .frame = frame}},
         {{.number = 7, .bounds = frame}},
         {-1, -1}},
        {"no usable geometry: an equal title on a unique row",
         {{.title = "Inbox"}},
         {{.bounds = frame, .name = "Inbox"}, {.bounds = frame, .name = "Drafts"}},
         {0}},
        {"no usable geometry: a title on two rows",
         {{.title = "Inbox"}},
         {{.bounds = frame, .name = "Inbox"}, {.bounds = frame, .name = "Inbox"}},
         {-1}},
        {"neither geometry nor title", {{}}, {{.bounds = frame}}, {-1}},
        {"a 1-point-wide window is unusable",
         {{.frame = QRectF(0, 0, 1, 600)}},
         {{.bounds = QRectF(0, 0, 1, 600)}},
         {-1}},
        {"non-finite row bounds never match",
         {{.frame = frame}},
         {{.bounds = QRectF(NaN, 100, 800, 600)}},
         {-1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers win over titles: with the three equal frames, records 7 and 8 are titled "x"
        // like row 0, but that row has number 9. They go to rows 2 and 1, which carry their
        // numbers, and the untitled record 9 gets row 0. A known number is also binding: if its
        // row is missing or lies too far off, no other row is tried.
        EXPECT_EQ(match(c.records, c.rows), c.expected);
    }
}

TEST(WindowRowMatchingTest, AccessibilityFrameNeedsAPointAndAUsableSize) {
    struct Case {
        QVariant position, size;
        QRectF expected;
    };
    // A width of exactly 1 is already too small, while a position of 0, 0 is fine. An infinite or
    // NaN number, a size in place of the point, or a missing size each make the whole frame empty
    // instead of a partly filled one.
    for (const Case &c :
         {Case{QPointF(-10, 20), QSizeF(300, 200), QRectF(-10, 20, 300, 200)},
          Case{QPointF(0, 0), QSizeF(1, 200), QRectF()}, Case{QPointF(NaN, 0), QSizeF(300, 200), QRectF()},
          Case{QPointF(0, 0), QSizeF(INFINITY, 200), QRectF()},
          Case{QSizeF(0, 0), QSizeF(300, 200), QRectF()}, Case{QPointF(0, 0), QVariant(), QRectF()}}) {
        EXPECT_EQ(LYAXFrameFromValues(c.position, c.size), c.expected);
    }
}

TEST(WindowRowMatchingTest, MalformedRowValuesReadAsAbsent) {
    const LYWindowRow row =
        LYWindowRow::read(QVariantMap{{LYWindowOwnerPIDKey, 10.5},
                                      {LYWindowLayerKey, "0"},
                                      {LYWindowNumberKey, -3},
                                      {LYWindowIsOnscreenKey, 1},
                                      {LYWindowSharingStateKey, false},
                                      {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, 0}}},
                                      {LYWindowNameKey, 5}});
    EXPECT_FALSE(row.ownerPID);
    EXPECT_FALSE(row.layer);
    // An unusable number reads as 0, the same value that stands for an unknown number in a record.
    EXPECT_EQ(row.number, 0u);
    EXPECT_FALSE(row.onScreen);
    EXPECT_FALSE(row.sharable);
    EXPECT_FALSE(row.bounds);
    EXPECT_TRUE(row.name.isEmpty());
}

} // namespace
