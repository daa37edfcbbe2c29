/*
 * Brings an action run to its single completion: directly, through a posted main turn, or from the
 * destructor. Whichever path empties completion_ first delivers the result.
 */
#include "catalog/LYWindowActionRun.h"

#include "catalog/LYWindowCatalog.h"
#include "catalog/LYWindowError.h"

LYWindowActionRun::LYWindowActionRun(std::shared_ptr<LYCatalogState> state,
                                     std::weak_ptr<LYSerialQueue> queue, LYWindowItemRef item,
                                     quint64 generation, Completion completion)
    : state_(std::move(state)), queue_(std::move(queue)), item_(std::move(item)), generation_(generation),
      completion_(std::move(completion)) {}

LYWindowActionRun::~LYWindowActionRun() {
    // The callback is moved into the posted turn, as the run no longer exists by then.
    if (completion_)
        LYMainAsync([completion = std::move(completion_)] { completion(LYWindowSupersededError()); });
}

std::optional<LYError> LYWindowActionRun::guard() const {
    return LYActionGuardError(*state_, generation_);
}

void LYWindowActionRun::complete(const std::optional<LYError> &error) {
    if (!completion_)
        return;
    const Completion completion = std::move(completion_);
    // Emptied before the call, so a nested complete() returns at once and the destructor posts
    // nothing.
    completion_ = nullptr;
    completion(error);
}

void LYWindowActionRun::finish(const std::optional<LYError> &error) {
    LYMainAsync([self = shared_from_this(), error] { self->complete(error ? error : self->guard()); });
}

LYError LYAXActionError(int code) {
    return LYWindowError(LYWindowErrorActionFailed,
                         QStringLiteral("应用未支持该操作，或系统未允许执行（AX %1）。").arg(code));
}
