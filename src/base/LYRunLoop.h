#pragma once

#include "base/Dispatch.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// A thread of its own with a run loop, for work that must not wait for the
// main thread (a listening event tap). It runs `begin` first, then the work
// performed on its loop, in order, until the loop is stopped; then `end`. The
// thread is a serial queue named after it: a worker thread in the program,
// drained by its name in tests.
//
// perform and stop may be called from any thread; after stop, work performed
// and not yet started is dropped. Whoever holds the loop keeps the thread:
// letting go of it ends the thread after the work it is doing and drops what
// waits (an `end` not yet run included).
class LYRunLoop : public std::enable_shared_from_this<LYRunLoop> {
  public:
    static std::shared_ptr<LYRunLoop> spawn(const QString &name, std::function<void(LYRunLoop &)> begin,
                                            LYBlock end);
    ~LYRunLoop();
    LYRunLoop(const LYRunLoop &) = delete;
    LYRunLoop &operator=(const LYRunLoop &) = delete;

    void perform(LYBlock fn);
    // Ends the loop after the work running now; `end` follows on the thread.
    void stop();
    bool isStopped() const;

  private:
    explicit LYRunLoop(const QString &name);
    void post(LYBlock fn);

    mutable std::mutex mutex_;
    bool stopped_ = false;
    LYBlock end_;
    std::unique_ptr<LYSerialQueue> queue_;
};
