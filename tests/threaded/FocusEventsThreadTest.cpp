/*
 * Starts, stops, replaces and drops focus event sources on the main thread while four sender
 * threads keep firing simulated window-server callbacks. Each round waits for a fresh delivery, so
 * that the source changes with callbacks in full flow, then serves what is posted before the next
 * round. The handler counts its calls, and apart from them those that came off main or from a
 * source not active. The totals are checked only after the senders are joined and the loop is
 * served once more.
 */
#include "base/LYQtDispatch.h"
#include "focus/LYFocusEvents.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimWindowServerEvents.h"
#include "support/LYProcessEventsUntil.h"
#include "support/LYSimFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Window-server callbacks from four threads of their own, as the window
// server makes them, while main starts, stops, replaces and drops sources.
class FocusEventsThreadTest : public ::testing::Test {
  protected:
    FocusEventsThreadTest() {
        LYDispatchEngine::install(&engine);
        sim = std::make_unique<LYSimFixture>();
    }
    ~FocusEventsThreadTest() override {
        // Goes while the engine is still installed: left to member destruction, the fixture would
        // be torn down only after this body, with no engine in place.
        sim.reset();
        LYDispatchEngine::install(nullptr);
    }

    LYQtDispatch engine;
    std::unique_ptr<LYSimFixture> sim;
};

TEST_F(FocusEventsThreadTest, CallbacksFromAnyThreadWhileSourcesStartAndStop) {
    SimDesktop &desktop = sim->desktop;
    desktop.addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    const quint32 window = desktop.launchApplication({"com.one", "Editor"}).addWindow({}).number();
    SimWindowServerEvents &server = desktop.windowServerEvents();

    std::atomic<bool> sending = true;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < 4; ++thread)
        senders.emplace_back([&, thread] {
            const quint32 events[] = {LYWindowEventMoved, LYWindowEventClosed, 900,
                                      LYSpaceEventActiveChanged};
            for (quint32 i = 0; sending; ++i) {
                // The thread number shifts the start, so at the same i the four threads send four
                // different events: at i = 1, thread 0 sends LYWindowEventClosed and thread 3
                // LYWindowEventMoved.
                const quint32 event = events[(i + quint32(thread)) % 4];
                if (event == LYSpaceEventActiveChanged)
                    server.sendWithoutPayload(event);
                else
                    server.sendForWindow(event, window + i % 3);
            }
        });

    int deliveries = 0, wrong = 0; // wrong: off main, or from a source not running
    std::shared_ptr<LYFocusEvents> source;
    auto make = [&] {
        source = LYFocusEvents::make();
        // The handler holds a raw pointer, since a shared one stored in the source itself would
        // keep the source alive for ever.
        source->onChange = [&, raw = source.get()](bool, bool) {
            ++deliveries;
            wrong += LYIsMainThread() && raw->active() ? 0 : 1;
        };
    };
    make();
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(source->start());
        const int before = deliveries;
        ASSERT_TRUE(processEventsUntil([&] { return deliveries > before; }));
        switch (round % 3) {
        case 0: // drains of the old generation are on their way
            source->stop();
            ASSERT_TRUE(source->start());
            source->stop();
            break;
        case 1: // the source goes away under the callbacks, as the dimmer drops it
            source->stop();
            make();
            break;
        case 2: { // a second source starts only once the first stopped
            std::shared_ptr<LYFocusEvents> first = source;
            make();
            EXPECT_FALSE(source->start());
            first->stop();
            ASSERT_TRUE(source->start());
            first.reset();
            source->stop();
            break;
        }
        }
        ASSERT_TRUE(serveWhatIsPosted());
    }
    source->stop();
    sending = false;
    for (std::thread &sender : senders)
        sender.join();
    // The joined senders can add nothing more, so the counts are final after this.
    ASSERT_TRUE(serveWhatIsPosted());

    EXPECT_GT(deliveries, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(source->hasPendingEvents());
    EXPECT_TRUE(server.registeredEvents().isEmpty());
}

} // namespace
