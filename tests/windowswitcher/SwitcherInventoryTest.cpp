/*
 * Checks when an opening of the switcher can be served from the stored window list and when it has
 * to wait for a scan. The fixture stores a first list through maintain() and settle(); a test then
 * lets time pass, changes a window or invalidates the list, and calls open(). A stored list
 * answers within the call, while a scan waits on the labelled queue until settle() runs it. The
 * number of jobs on that queue shows whether a scan was started or joined.
 */
#include "catalog/LYWindowRows.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYSwitcherInventory.h"

#include <gtest/gtest.h>

namespace {

// The inventory on the simulated desktop: Mail with two windows, Notes with
// one, and a pre-scan stored at the start of each test.
class SwitcherInventoryTest : public LYTestFixture {
  protected:
    // The applications, windows and inventory are members and exist before this body runs, so the
    // first scan finds all three windows.
    SwitcherInventoryTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        inventory.maintain(true);
        settle();
    }

    void settle() {
        // The two counts are added, not joined with ||, so both sides run in each round. A scan
        // can hand work to the main loop and the reverse, so the loop ends only when neither did
        // anything.
        while (dispatch().drain(QueueLabel) + dispatch().runUntilIdle())
            ;
    }
    // An opening's read: the windows, or nothing while it has not answered.
    std::optional<QStringList> open(const QString &application = {}) {
        // The answer can come after open() has returned, so the callback shares ownership of its
        // slot. Each opening has a slot of its own, which lets a test see which of two openings
        // was answered.
        auto titles = std::make_shared<std::optional<QStringList>>();
        inventory.windowsForOpening(true, application, [titles](const LYWindowItems &items, const auto &) {
            QStringList list;
            for (const LYWindowItemRef &item : items)
                list << item->title;
            *titles = list;
        });
        pending = titles;
        return *titles;
    }

    static inline const QString QueueLabel = QStringLiteral("local.lanye.window-catalog.ax");
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = mail.addWindow({.title = "Inbox", .frame = QRectF(100, 100, 800, 600)});
    SimWindow &draft = mail.addWindow({.title = "Draft", .frame = QRectF(200, 150, 600, 400)});
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimWindow &list = notes.addWindow({.title = "List", .frame = QRectF(300, 200, 500, 500)});
    LYSwitcherInventory inventory{[] { return true; }};
    std::shared_ptr<std::optional<QStringList>> pending;
};

TEST_F(SwitcherInventoryTest, StoredListServesOpeningsForFiveSeconds) {
    // 4.9 seconds are still within the limit. The further 0.1 makes 5.0, and at that age the list
    // is no longer served and a scan is queued.
    dispatch().advance(4.9);
    const std::optional<QStringList> atOnce = open();
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(*atOnce, (QStringList{"List", "Draft", "Inbox"}));
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 0);

    dispatch().advance(0.1);
    EXPECT_FALSE(open());
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 1);
    settle();
    EXPECT_EQ(**pending, (QStringList{"List", "Draft", "Inbox"}));
}

TEST_F(SwitcherInventoryTest, CurrentScopeKeepsTheFrontApplicationsWindowsAsCopies) {
    std::optional<QStringList> titles = open("com.example.Mail");
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, (QStringList{"Draft", "Inbox"}));

    LYWindowItems first;
    inventory.windowsForOpening(true, {}, [&](const LYWindowItems &items, const auto &) { first = items; });
    ASSERT_EQ(first.size(), 3);
    // A picture put on an item that was handed out must not reach the stored list: the next
    // opening gets the same key without a thumbnail.
    first[0]->thumbnail = QImage(4, 4, QImage::Format_ARGB32);
    LYWindowItems second;
    inventory.windowsForOpening(true, {}, [&](const LYWindowItems &items, const auto &) { second = items; });
    EXPECT_EQ(second[0]->key, first[0]->key);
    EXPECT_TRUE(second[0]->thumbnail.isNull());
}

TEST_F(SwitcherInventoryTest, WindowChangesMakeTheOpeningScanButOrderDoesNot) {
    inbox.raise();
    EXPECT_TRUE(open()) << "order is not part of the signature";
    // The level goes to 3 and back to 0 with no opening in between. What counts is the state found
    // at the opening, not that something changed.
    draft.setLevel(3);
    draft.setLevel(0);
    EXPECT_TRUE(open()) << "a panel's or level's passing leaves it equal";

    // The rows run on one desktop and their changes add up; Draft stays closed after the third.
    // Each row ends with a new list stored, so the next refusal is due to its own change.
    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"moved by one point", [&] { list.setFrame(QRectF(301, 200, 500, 500)); }},
        {"retitled", [&] { inbox.setTitle("Inbox (1)"); }},
        {"closed", [&] { draft.close(); }},
        {"sharing refused", [&] { list.setSharingState(0); }},
    };
    for (const auto &c : changes) {
        c.change();
        EXPECT_FALSE(open()) << c.name;
        settle();
        EXPECT_TRUE(*pending) << c.name;
        EXPECT_TRUE(open()) << c.name << ": the opening's full scan was stored";
    }
}

TEST_F(SwitcherInventoryTest, OnlyTheLaterOfTwoOpeningsWaitsForTheRunningScan) {
    // Invalidating also lifts the three-second gap between pre-scans, since maintain() queues one
    // here with no time having passed.
    inventory.invalidate();
    inventory.maintain(true);
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 1);
    EXPECT_FALSE(open());
    // Keeps the first opening's slot, because the next open() replaces pending.
    const auto earlier = pending;
    EXPECT_FALSE(open());
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 1) << "both joined the pre-scan";
    settle();
    EXPECT_FALSE(*earlier);
    ASSERT_TRUE(*pending);
    EXPECT_EQ(pending->value().size(), 3);
}

TEST_F(SwitcherInventoryTest, AnswersAfterAnInvalidationOrWhileNotReadyAreDropped) {
    inventory.invalidate();
    EXPECT_FALSE(open());
    // The scan is already queued at this point. It still runs in settle(), but its result belongs
    // to the time before the invalidation and must not be delivered.
    inventory.invalidate();
    settle();
    EXPECT_FALSE(*pending);

    bool ready = false;
    LYSwitcherInventory locked{[&] { return ready; }};
    bool answered = false;
    locked.windowsForOpening(true, {}, [&](const auto &, const auto &) { answered = true; });
    settle();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(locked.holdsOrReads()) << "nothing stored";
}

TEST_F(SwitcherInventoryTest, PreScanIsAttemptedAtMostEveryThreeSeconds) {
    // The new title makes the stored list out of date, so there is a reason to scan and only the
    // time limit can hold it back. At exactly three seconds the next attempt is allowed.
    list.setTitle("List 2");
    inventory.maintain(true);
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 0) << "attempted just now";
    dispatch().advance(3);
    inventory.maintain(true);
    EXPECT_EQ(dispatch().pendingCount(QueueLabel), 1);
}

} // namespace
