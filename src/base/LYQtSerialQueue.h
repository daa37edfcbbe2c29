#pragma once

#include "base/Dispatch.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A serial queue of the Qt engine: one worker thread taking work from a deque.
class LYQtSerialQueue final : public LYSerialQueue::Impl {
  public:
    // The threads of an engine's queues, counted until each has ended: a
    // queue destroyed by its own work leaves its thread to finish that work
    // alone, and the engine waits for it before it goes. Not an LYGroup: its
    // waits go through the current engine, off main and bounded, while the
    // engine's destructor waits on main, for as long as that work takes.
    class Threads {
      public:
        void enter();
        void leave();
        void waitForNone();

      private:
        std::mutex mutex_;
        std::condition_variable none_;
        int running_ = 0;
    };

    LYQtSerialQueue(const QString &label, std::shared_ptr<Threads> threads);
    // Drops the work that has not started and waits for the running item
    // (unless the queue is destroyed by its own work).
    ~LYQtSerialQueue() override;

    void async(LYBlock fn) override;
    void sync(LYBlock fn) override;
    bool isCurrent() const override;

    struct Worker;

  private:
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};
