#include "base/LYRunLoop.h"

#include <utility>

LYRunLoop::LYRunLoop(const QString &name) : queue_(std::make_unique<LYSerialQueue>(name)) {}

// Destroying the queue drops its waiting work and waits for the running item
// (or lets the thread finish on its own when this is that item).
LYRunLoop::~LYRunLoop() = default;

std::shared_ptr<LYRunLoop> LYRunLoop::spawn(const QString &name, std::function<void(LYRunLoop &)> begin,
                                            LYBlock end) {
    std::shared_ptr<LYRunLoop> loop(new LYRunLoop(name));
    loop->end_ = std::move(end);
    loop->perform([loop = loop.get(), begin = std::move(begin)] { begin(*loop); });
    return loop;
}

void LYRunLoop::perform(LYBlock fn) {
    post([weak = weak_from_this(), fn = std::move(fn)] {
        const std::shared_ptr<LYRunLoop> self = weak.lock();
        if (self && !self->isStopped())
            fn();
    });
}

void LYRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    post([weak = weak_from_this()] {
        const std::shared_ptr<LYRunLoop> self = weak.lock();
        if (self && self->end_)
            self->end_();
    });
}

bool LYRunLoop::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void LYRunLoop::post(LYBlock fn) {
    std::lock_guard lock(mutex_);
    queue_->async(std::move(fn));
}
