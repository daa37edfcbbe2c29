/*
 * Runs queued blocks one at a time, in the order they were added, on a thread owned by the queue.
 * async() appends under the worker's mutex and wakes the loop in run(), which takes one block,
 * unlocks and calls it. The destructor sets stopping, and a shared count of running threads lets
 * the engine wait even for detached ones.
 */
#include "base/LYQtSerialQueue.h"

#include <deque>

// Shared by the queue and its thread, so that a queue destroyed by its own
// work can let the thread finish on its own.
struct LYQtSerialQueue::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<LYBlock> jobs;
    bool stopping = false;
    std::shared_ptr<Threads> threads;

    static void run(std::shared_ptr<Worker> worker);
};

namespace {

thread_local const LYQtSerialQueue::Worker *currentWorker = nullptr;

} // namespace

void LYQtSerialQueue::Worker::run(std::shared_ptr<Worker> worker) {
    currentWorker = worker.get();
    for (;;) {
        // Declared inside the loop, so a block's captures are released on this thread, without the
        // mutex, before the next wait.
        LYBlock job;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [&] { return worker->stopping || !worker->jobs.empty(); });
            // Tested before the deque, so stopping wins over work still queued.
            if (worker->stopping)
                break;
            job = std::move(worker->jobs.front());
            worker->jobs.pop_front();
        }
        job();
    }
    worker->threads->leave();
}

void LYQtSerialQueue::Threads::enter() {
    std::lock_guard lock(mutex_);
    ++running_;
}

void LYQtSerialQueue::Threads::leave() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0)
        none_.notify_all();
}

void LYQtSerialQueue::Threads::waitForNone() {
    std::unique_lock lock(mutex_);
    none_.wait(lock, [this] { return running_ == 0; });
}

LYQtSerialQueue::LYQtSerialQueue(const QString &label, std::shared_ptr<Threads> threads)
    : Impl(label), worker_(std::make_shared<Worker>()) {
    worker_->threads = std::move(threads);
    // Counted before the thread starts; counting inside run() would let waitForNone() see zero too
    // early.
    worker_->threads->enter();
    thread_ = std::thread(&Worker::run, worker_);
}

LYQtSerialQueue::~LYQtSerialQueue() {
    std::deque<LYBlock> dropped;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
        dropped.swap(worker_->jobs);
    }
    worker_->wake.notify_one();
    // A thread cannot join itself; once detached, it keeps the Worker alive through run()'s own
    // shared_ptr.
    if (isCurrent())
        thread_.detach();
    else
        thread_.join();
}

void LYQtSerialQueue::async(LYBlock fn) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back(std::move(fn));
    }
    worker_->wake.notify_one();
}

void LYQtSerialQueue::sync(LYBlock fn) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Capturing locals by reference works because this call blocks until done is set.
    async([&] {
        fn();
        std::lock_guard lock(mutex);
        done = true;
        // Notified under the lock: the waiter may return and destroy it at once.
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

bool LYQtSerialQueue::isCurrent() const {
    return currentWorker == worker_.get();
}
