#pragma once

#include "base/Dispatch.h"
#include "base/LYError.h"
#include "catalog/LYCatalogState.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowItem.h"

#include <functional>
#include <memory>
#include <optional>

// One activation or window action, from its start on the main thread to its
// one completion there. It holds its catalog's shared state (for the action
// guard) and its queue weakly, never the catalog itself. The completion runs
// exactly once: by complete() on main, by finish() from any thread, or, when
// the run is dropped unfinished because its catalog went away with the work
// still queued, with error 30 on a later main turn.
class LYWindowActionRun : public std::enable_shared_from_this<LYWindowActionRun> {
  public:
    using Completion = std::function<void(const std::optional<LYError> &error)>;
    static constexpr double MessagingTimeout = 0.15; // on the window, the application and the close button

    LYWindowActionRun(std::shared_ptr<LYCatalogState> state, std::weak_ptr<LYSerialQueue> queue,
                      LYWindowItemRef item, quint64 generation, Completion completion);
    virtual ~LYWindowActionRun();
    LYWindowActionRun(const LYWindowActionRun &) = delete;
    LYWindowActionRun &operator=(const LYWindowActionRun &) = delete;

  protected:
    // The action guard for this run's generation; any thread.
    std::optional<LYError> guard() const;
    // Main thread: hands the result to the completion as it is.
    void complete(const std::optional<LYError> &error);
    // Any thread: on main, the error as it is, or success only while the
    // guard still has no objection (else its error).
    void finish(const std::optional<LYError> &error);
    // Runs step on the catalog's queue, or finishes with error 30 when the
    // catalog is gone.
    template <typename Run> void onQueue(void (Run::*step)()) {
        const std::shared_ptr<LYSerialQueue> target = queue_.lock();
        if (!target) {
            finish(LYWindowSupersededError());
            return;
        }
        target->async(
            [self = std::static_pointer_cast<Run>(shared_from_this()), step] { ((*self).*step)(); });
    }
    template <typename Run> void onMain(void (Run::*step)()) {
        LYMainAsync([self = std::static_pointer_cast<Run>(shared_from_this()), step] { ((*self).*step)(); });
    }

    const std::shared_ptr<LYCatalogState> state_;
    const std::weak_ptr<LYSerialQueue> queue_;
    const LYWindowItemRef item_;
    const quint64 generation_;

  private:
    Completion completion_; // empty once called
};

// The window error 22 for a failed Accessibility call without a text of its own.
LYError LYAXActionError(int code);
