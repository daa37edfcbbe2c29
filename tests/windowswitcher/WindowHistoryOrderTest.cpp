/*
 * Checks how remembered window uses turn into the order of the switcher's cards and into the card
 * selected first. Uses go through WHRemember into a newest-first list. LYOrderWindowsByRecentUse
 * then puts the current window first, the other remembered cards next and unremembered ones last
 * in their given order, and reports whether the current window is among the cards.
 * LYWindowHistorySelection needs that answer to turn a number of steps into an index, and
 * WHMatches decides whether a record means a given card.
 */
#include "windowswitcher/WindowUseRecord.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A is window 10 of process 1, B window 20 of process 2, C window 30 of
// process 3, D window 21 of process 2 (B's application); launch times 0.
LYWindowItemRef window(const QString &name, qint32 pid, quint32 number) {
    auto item = std::make_shared<LYWindowItem>(name);
    item->pid = pid;
    item->windowID = number;
    return item;
}

const LYWindowItemRef A = window("A", 1, 10), B = window("B", 2, 20), C = window("C", 3, 30),
                      D = window("D", 2, 21);

WindowUseRecord record(const LYWindowItemRef &item) {
    return WindowUseRecord{item->pid, item->launchTime, item->windowID, "com.example.app", {}};
}

// Each WHRemember puts its record in front, so the last item named here ends up as the newest:
// remembered({A, B}) gives B, then A.
WindowUseRecords remembered(std::initializer_list<LYWindowItemRef> oldestFirst) {
    WindowUseRecords recent;
    for (const LYWindowItemRef &item : oldestFirst)
        WHRemember(recent, record(item));
    return recent;
}

QString names(const LYWindowItems &items) {
    QStringList keys;
    for (const LYWindowItemRef &item : items)
        keys << item->key;
    return keys.join(", ");
}

TEST(WindowHistoryOrderTest, CardOrderTable) {
    struct Case {
        const char *name;
        LYWindowItems items;
        WindowUseRecords records;
        std::optional<WindowUseRecord> current;
        QString order;
        bool hasCurrent;
    };
    // Same process number and window number as B, but launch time 99 instead of 0, so it must not
    // lift B above A.
    const WindowUseRecord relaunched{2, 99, 20, "com.example.app", {}};
    const Case cases[] = {
        {"the window used before comes right after the current one",
         {D, B, C, A},
         remembered({A, B}),
         record(B),
         "B, A, D, C",
         true},
        {"three remembered, C current", {D, B, C, A}, remembered({A, B, C}), record(C), "C, B, A, D", true},
        {"two windows of one application stay apart",
         {B, A, D},
         remembered({D, B}),
         record(B),
         "B, D, A",
         true},
        {"a remembered window that is not listed is skipped",
         {C, B},
         remembered({A, C}),
         record(C),
         "C, B",
         true},
        {"a relaunched process never matches", {A, B}, {relaunched}, std::nullopt, "A, B", false},
        {"current not among the cards", {A, B}, remembered({A, C, D, B}), record(C), "B, A", false},
        {"no history keeps the given order", {C, A, B}, {}, std::nullopt, "C, A, B", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the check below.
        bool hasCurrent = !c.hasCurrent;
        const LYWindowItems ordered = LYOrderWindowsByRecentUse(c.items, c.records, c.current, &hasCurrent);
        EXPECT_EQ(names(ordered).toStdString(), c.order.toStdString());
        EXPECT_EQ(hasCurrent, c.hasCurrent);
    }
}

TEST(WindowHistoryOrderTest, MatchingByNumberOrElement) {
    // A copy, because B is shared by the other tests and the launch time and element change here.
    LYWindowItem item = *B;
    item.launchTime = 5;
    WindowUseRecord same = record(B);
    // Launch times may differ slightly: 0.01 s apart still counts as the same process, 0.02 s does
    // not.
    same.launch = 5.01;
    EXPECT_TRUE(WHMatches(item, same));
    same.launch = 5.02;
    EXPECT_FALSE(WHMatches(item, same));
    EXPECT_FALSE(WHMatches(item, std::nullopt));
    // Without a number on either side, the Accessibility elements decide.
    same.launch = 5;
    // The item keeps number 20. One missing number is enough to fall back to the elements, and two
    // absent elements do not match.
    same.window = 0;
    EXPECT_FALSE(WHMatches(item, same));
    item.axElement = LYAXElement(2, 20);
    same.ax = LYAXElement(2, 20);
    EXPECT_TRUE(WHMatches(item, same));
    same.ax = LYAXElement(2, 21);
    EXPECT_FALSE(WHMatches(item, same));
    // With both numbers, only the numbers count.
    same.window = 20;
    EXPECT_TRUE(WHMatches(item, same));
}

TEST(WindowHistoryOrderTest, FirstSelectionTable) {
    struct Case {
        int count;
        bool hasCurrent;
        int steps;
        int index;
    };
    // Indexes wrap around the count. With a current card at 0, 5 steps over 4 cards give 1 and -1
    // gives 3. Without one, the first forward step lands on card 0, so 2 steps give 1, while -1
    // still gives the last card. A count of zero or less gives 0.
    const Case cases[] = {
        {4, true, 1, 1},   {4, true, 2, 2},   {4, true, 5, 1},   {4, true, -1, 3}, {4, false, 1, 0},
        {4, false, 2, 1},  {4, false, -1, 3}, {4, false, -5, 3}, {4, true, 0, 0},  {0, true, 1, 0},
        {0, false, -3, 0}, {1, true, 7, 0},   {1, false, -2, 0}, {-2, true, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LYWindowHistorySelection(c.count, c.hasCurrent, c.steps), c.index)
            << c.count << (c.hasCurrent ? " with" : " without") << " current, steps " << c.steps;
    // Ordered B, A, D, C with B current: one step forward is A.
    bool hasCurrent = false;
    const LYWindowItems ordered =
        LYOrderWindowsByRecentUse({D, B, C, A}, remembered({A, B}), record(B), &hasCurrent);
    EXPECT_EQ(ordered[LYWindowHistorySelection(int(ordered.size()), hasCurrent, 1)], A);
}

TEST(WindowHistoryOrderTest, RememberingMovesToTheFrontAndKeepsTheNewest128) {
    WindowUseRecords recent = remembered({A, B, C});
    // A is already the oldest of three records, so it moves to the front and the size stays 3.
    WHRemember(recent, record(A));
    ASSERT_EQ(recent.size(), 3);
    EXPECT_EQ(recent.front().window, 10u);
    WHRemember(recent, std::nullopt);
    EXPECT_EQ(recent.size(), 3);

    // 150 different windows against a limit of 128 drop the 22 oldest, which leaves 150 down to
    // 23.
    WindowUseRecords many;
    for (quint32 n = 1; n <= 150; ++n)
        WHRemember(many, WindowUseRecord{7, 0, n, "com.example.app", {}});
    ASSERT_EQ(many.size(), 128);
    EXPECT_EQ(many.front().window, 150u);
    EXPECT_EQ(many.back().window, 23u);
}

} // namespace
