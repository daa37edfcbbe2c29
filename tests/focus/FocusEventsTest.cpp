#include "focus/LYFocusEvents.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimWindowServerEvents.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"

#include <QByteArray>
#include <QWidget>
#include <memory>

namespace {

// An event source started on a desktop with one foreign window (and the
// program's own panel), recording what it delivers.
class FocusEventsTest : public LYTestFixture {
  protected:
    FocusEventsTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        foreign = desktop().launchApplication({"com.one", "Editor"}).addWindow({.title = "Doc"}).number();
        own = desktop().ownWindows().windowShown({.title = "Panel", .panel = true});
        source->onChange = [this](bool surface, bool semantic) { deliveries.append({surface, semantic}); };
    }
    SimWindowServerEvents &server() { return desktop().windowServerEvents(); }
    struct Delivery {
        bool surface, semantic;
        bool operator==(const Delivery &) const = default;
    };

    quint32 foreign = 0, own = 0;
    std::shared_ptr<LYFocusEvents> source = LYFocusEvents::make();
    QList<Delivery> deliveries;
};

// Every event number with what one event of it, for a foreign window, does
// to the batch: the window number read from the payload, then the flags the
// dimmer gets. Any other number is ignored before anything is recorded.
TEST_F(FocusEventsTest, EachEventNumberMarksItsBatch) {
    struct Case {
        quint32 event;
        bool surface, semantic;
    } const cases[] = {{804, true, true},  {806, false, false}, {807, false, false}, {808, false, true},
                       {811, true, true},  {815, true, true},   {816, true, true},   {1325, true, true},
                       {1326, true, true}, {1329, true, true},  {1401, true, true}};
    ASSERT_TRUE(source->start());
    EXPECT_EQ(server().registeredEvents(),
              (QList<quint32>{804, 806, 807, 808, 811, 815, 816, 1325, 1326, 1329, 1401}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        deliveries.clear();
        server().sendForWindow(c.event, foreign);
        EXPECT_TRUE(source->hasPendingEvents());
        dispatch().runUntilIdle();
        EXPECT_EQ(deliveries, QList<Delivery>{(Delivery{c.surface, c.semantic})});
        EXPECT_FALSE(source->hasPendingEvents());
    }
    EXPECT_EQ(source->notifications(), 11u);
    EXPECT_EQ(source->batches(), 11u);

    deliveries.clear();
    source->received(805, foreign);
    source->received(1402, foreign);
    dispatch().runUntilIdle();
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_EQ(source->notifications(), 11u);
}

// The window number: 4 little-endian bytes at the start, or at bytes 8 to
// 11 for Space membership; a missing or short payload carries none and is
// never read past its end (the sim hands over exactly the bytes given).
TEST_F(FocusEventsTest, PayloadsAreReadOnlyWithinTheirLength) {
    struct Case {
        quint32 event;
        QByteArray payload;
        quint32 window;
    } const cases[] = {
        {806, QByteArray::fromHex("2a000000"), 42},
        {806, QByteArray::fromHex("2a0000"), 0},
        {806, QByteArray(), 0},
        {808, QByteArray::fromHex("01020304ffff"), 0x04030201},
        {1325, QByteArray::fromHex("000000000000000007000000"), 7},
        {1326, QByteArray::fromHex("0000000000000000070000"), 0},
        {1326, QByteArray::fromHex("07000000"), 0},
        {1401, QByteArray(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LYFocusEvents::windowNumber(c.event, c.payload.isEmpty() ? nullptr : c.payload.constData(),
                                              std::size_t(c.payload.size())),
                  c.window)
            << c.event << " " << c.payload.toHex().constData();
}

// The stream counts as receiving only once something real came: not at the
// start, not for a geometry event without a window; a Space event without
// one does, and still delivers.
TEST_F(FocusEventsTest, ReceivingStartsWithTheFirstQualifyingEvent) {
    ASSERT_TRUE(source->start());
    EXPECT_TRUE(source->active());
    EXPECT_FALSE(source->receiving());
    server().sendWithoutPayload(806);
    EXPECT_FALSE(source->receiving());
    EXPECT_TRUE(source->hasPendingEvents());
    dispatch().runUntilIdle();
    EXPECT_TRUE(deliveries.isEmpty()) << "no window and no Space change";

    server().sendWithoutPayload(1401);
    EXPECT_TRUE(source->receiving());
    dispatch().runUntilIdle();
    EXPECT_EQ(deliveries, QList<Delivery>{(Delivery{true, true})});

    source->stop();
    ASSERT_TRUE(source->start());
    EXPECT_FALSE(source->receiving()) << "a new start forgets it";
}

// A burst costs one pending number and one hop; a batch is bounded to 512
// numbers, but the rest still mark it; the program's own windows alone are
// dropped, mixed with a foreign one they are delivered.
TEST_F(FocusEventsTest, BurstsCoalesceAndOwnWindowsAloneAreDropped) {
    ASSERT_TRUE(source->start());
    dispatch().runUntilIdle();
    for (int i = 0; i < 10000; ++i)
        server().sendForWindow(806, foreign);
    EXPECT_EQ(source->notifications(), 10000u);
    EXPECT_EQ(dispatch().runMainTurn(), 1) << "one drain queued";
    EXPECT_EQ(deliveries.size(), 1);

    deliveries.clear();
    for (quint32 window = 1; window <= 512; ++window)
        source->received(806, 100000 + window);
    source->received(811, foreign); // the 513th number: not kept, but the batch is marked
    dispatch().runUntilIdle();
    EXPECT_EQ(deliveries, QList<Delivery>{(Delivery{true, true})});

    deliveries.clear();
    server().sendForWindow(811, own);
    dispatch().runUntilIdle();
    EXPECT_TRUE(deliveries.isEmpty()) << "the dimmer's own panel closing";
    EXPECT_FALSE(source->hasPendingEvents());
    server().sendForWindow(811, own);
    server().sendForWindow(806, foreign);
    dispatch().runUntilIdle();
    EXPECT_EQ(deliveries, QList<Delivery>{(Delivery{true, true})});
    EXPECT_EQ(source->batches(), 3u);
}

// Hiding one of the program's windows orders it out, and it keeps its
// number: what the window server tells of its hiding, and of its showing
// again, is the program's own, and the dimmer hears nothing.
TEST_F(FocusEventsTest, HidingAndShowingTheProgramsOwnPanelIsItsOwnBatch) {
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    panel->setGeometry(100, 100, 300, 80);
    panel->show();
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(source->watched().contains(QYOwnWindowNumber(panel.get())));
    dispatch().runUntilIdle();
    const quint64 heard = source->notifications();

    panel->hide();
    dispatch().runUntilIdle();
    panel->show();
    dispatch().runUntilIdle();
    EXPECT_GT(source->notifications(), heard) << "the window server told of it";
    EXPECT_TRUE(deliveries.isEmpty());
}

// A drain queued before a stop never delivers, even after a restart, and
// leaves nothing pending.
TEST_F(FocusEventsTest, ADrainQueuedBeforeAStopDoesNothing) {
    ASSERT_TRUE(source->start());
    server().sendForWindow(811, foreign);
    source->stop();
    EXPECT_TRUE(server().registeredEvents().isEmpty());
    dispatch().runUntilIdle();
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_FALSE(source->active());
    EXPECT_FALSE(source->hasPendingEvents());

    server().sendForWindow(811, foreign);
    ASSERT_TRUE(source->start());
    source->received(806, foreign);
    dispatch().runUntilIdle();
    EXPECT_EQ(deliveries, QList<Delivery>{(Delivery{false, false})}) << "only the batch after the start";
}

// Only one source of the process receives; the second starts once the first
// stopped, and a failure anywhere leaves a source inactive and undone.
TEST_F(FocusEventsTest, OneSourceAtATimeAndEveryFailureUndoesTheStart) {
    ASSERT_TRUE(source->start());
    std::shared_ptr<LYFocusEvents> second = LYFocusEvents::make();
    EXPECT_FALSE(second->start());
    source->stop();
    EXPECT_TRUE(second->start());
    second.reset();
    EXPECT_TRUE(server().registeredEvents().isEmpty()) << "going away stops it";

    server().refuseRegistration(1325);
    EXPECT_FALSE(source->start());
    EXPECT_FALSE(source->active());
    EXPECT_TRUE(server().registeredEvents().isEmpty());
    server().refuseRegistration(0);

    server().setAvailable(false);
    EXPECT_FALSE(source->start());
    server().setAvailable(true);

    server().refuseRequests(true);
    EXPECT_FALSE(source->start());
    EXPECT_FALSE(source->active());
    server().refuseRequests(false);
}

// The subscription is the sorted list without repeats, sent only when it
// changed; an empty or oversized list stops the source.
TEST_F(FocusEventsTest, SubscriptionsAreSentOnlyWhenTheListChanges) {
    ASSERT_TRUE(source->start());
    EXPECT_EQ(server().watchedWindows(), (QList<quint32>{std::min(own, foreign), std::max(own, foreign)}));
    const int requests = server().requestCount();
    EXPECT_TRUE(source->watchWindowIDs({9, 3, 9, 5}));
    EXPECT_EQ(server().watchedWindows(), (QList<quint32>{3, 5, 9}));
    EXPECT_TRUE(source->watchWindowIDs({5, 3, 9}));
    EXPECT_EQ(server().requestCount(), requests + 1);

    QList<quint32> many;
    for (quint32 n = 1; n <= 10001; ++n)
        many.append(n);
    EXPECT_FALSE(source->watchWindowIDs(many));
    EXPECT_FALSE(source->active());
    ASSERT_TRUE(source->start());
    EXPECT_FALSE(source->watchWindowIDs({}));
    EXPECT_FALSE(source->active());
}

} // namespace
