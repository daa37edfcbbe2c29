#pragma once

#include "base/Dispatch.h"

#include <memory>
#include <thread>

// A serial queue of the Qt engine: one worker thread taking work from a deque.
class LYQtSerialQueue final : public LYSerialQueue::Impl {
  public:
    explicit LYQtSerialQueue(const QString &label);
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
