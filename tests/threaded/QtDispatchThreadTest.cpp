#include "base/LYQtDispatch.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Whether the thread tid of this process sleeps (its state is S): waits for
// a lock, a condition or an event.
bool sleeps(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t length = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (length <= 0)
        return false;
    stat[length] = '\0';
    // "tid (name) S ...": the name may hold blanks and parentheses.
    const char *end = std::strrchr(stat, ')');
    return end && end[1] == ' ' && end[2] == 'S';
}

// A queue destroyed by its own work leaves its thread to finish that work
// alone (the modifier thread ends so when its owner lets go during a change).
// Whatever that work still calls on the engine must be done before the engine
// goes: the engine's destruction waits for the thread to end.
//
// The work goes on calling the engine from the moment the engine's
// destruction began (its hop to main is dropped then) until the destruction
// either waits for its thread (main sleeps) or ended. Without that wait the
// calls meet the engine's destructor or the freed engine, which the
// sanitizers report. Without the calls after the destruction began, this
// thread would end before main frees the engine, and the end of the queue
// threads' shared counter would order its work before the engine's end by
// itself. What the work keeps using is its own, so that it never outlives
// what it uses but the engine.
TEST(QtDispatchThreadTest, TheEngineOutlivesTheLastWorkOfAQueueDestroyedByItsOwnWork) {
    auto engine = std::make_unique<LYQtDispatch>();
    LYDispatchEngine::install(engine.get());
    auto queue = std::make_unique<LYSerialQueue>("local.lanye.test");
    std::latch posted(1), destroyed(1);
    const auto engineGone = std::make_shared<std::atomic<bool>>(false);
    queue->async([&queue, &posted, &destroyed, engineGone, used = engine.get(), mainThread = ::gettid()] {
        posted.wait();
        queue.reset();
        destroyed.count_down();
        // Main serves no events here: answered, unrun, once the engine's
        // destruction begins.
        used->mainSync([] {});
        do {
            used->uptime();
        } while (!*engineGone && !sleeps(mainThread));
    });
    posted.count_down();
    destroyed.wait();
    LYDispatchEngine::install(nullptr);
    engine.reset();
    *engineGone = true;
}

} // namespace
