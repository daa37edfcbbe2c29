#include "base/LYQtDispatch.h"

#include <gtest/gtest.h>
#include <latch>
#include <memory>

namespace {

// A queue destroyed by its own work leaves its thread to finish that work
// alone (the modifier thread ends so when its owner lets go during a change).
// Whatever that work still calls on the engine must be done before the engine
// goes.
TEST(QtDispatchThreadTest, TheEngineOutlivesTheLastWorkOfAQueueDestroyedByItsOwnWork) {
    auto engine = std::make_unique<LYQtDispatch>();
    LYDispatchEngine::install(engine.get());
    auto queue = std::make_unique<LYSerialQueue>("local.lanye.test");
    LYDispatchEngine *const used = engine.get();
    std::latch posted(1), destroyed(1);
    double lastUptime = 0;
    queue->async([&] {
        posted.wait();
        queue.reset();
        destroyed.count_down();
        lastUptime = used->uptime();
    });
    posted.count_down();
    destroyed.wait();
    LYDispatchEngine::install(nullptr);
    engine.reset();
    EXPECT_GT(lastUptime, 0);
}

} // namespace
