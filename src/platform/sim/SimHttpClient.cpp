/*
 * Plays an HTTP exchange from a table of prepared responses. get starts a Transfer, whose request
 * looks up the address, respond announces the response or follows a redirect, and deliver hands
 * out the body piece by piece until complete reports the end. The steps are chained through then,
 * which checks for a cancel before each one. The table and counters sit in a Network shared by all
 * transfers of a client under its own mutex, while each transfer guards its two end flags with
 * another.
 */
#include "platform/sim/SimHttpClient.h"

#include "base/Dispatch.h"

#include <map>
#include <mutex>

struct SimHttpClient::Network {
    std::optional<SimHttpResponse> responseFor(const QUrl &url) {
        std::lock_guard lock(mutex);
        // Noted before the lookup, so addresses nobody serves are listed too.
        requests << url.toString();
        const auto it = responses.find(url.toString());
        return it == responses.end() ? std::nullopt : std::optional(it->second);
    }

    std::mutex mutex;
    std::map<QString, SimHttpResponse> responses;
    QStringList requests;
    int cancelled = 0;
    int bytesDelivered = 0;
};

// One transfer, stepping through its callbacks as global work. Each step
// schedules the next, so one transfer's callbacks never overlap.
struct SimHttpClient::Transfer : LYHttpTask, std::enable_shared_from_this<Transfer> {
    Transfer(std::shared_ptr<Network> network, std::shared_ptr<LYHttpDelegate> delegate)
        : network(std::move(network)), delegate(std::move(delegate)) {}

    void cancel() override {
        {
            std::lock_guard lock(mutex);
            // A second cancel, or one after the end, changes nothing, so a transfer is counted as
            // cancelled at most once.
            if (cancelRequested || completed)
                return;
            cancelRequested = true;
        }
        {
            std::lock_guard counting(network->mutex);
            ++network->cancelled;
        }
        // Queued so that didComplete does not run inside the caller's cancel. For a stalled
        // transfer, which has no step pending, this is what ends it.
        LYGlobalAsync([self = shared_from_this()] { self->complete(QStringLiteral("已取消")); });
    }

    // Runs step next as global work after delay, unless cancelled meanwhile.
    void then(double delay, std::function<void(Transfer &)> step) {
        LYGlobalAfter(delay, [self = shared_from_this(), step = std::move(step)] {
            // Tested when the step is due, not when it is scheduled, so a cancel during the delay
            // still prevents the step.
            if (self->wasCancelled())
                self->complete(QStringLiteral("已取消"));
            else
                step(*self);
        });
    }

    bool wasCancelled() {
        std::lock_guard lock(mutex);
        return cancelRequested;
    }

    void request(const QUrl &url) {
        const std::optional<SimHttpResponse> response = network->responseFor(url);
        if (!response) {
            then(0, [](Transfer &t) { t.complete(QStringLiteral("未能找到使用指定主机名的服务器。")); });
            return;
        }
        if (response->stalls)
            return; // only a cancel ends it
        then(response->delay, [url, response = *response](Transfer &t) { t.respond(url, response); });
    }

    void respond(const QUrl &url, const SimHttpResponse &response) {
        if (!response.redirectTo.isEmpty()) {
            // A relative target is resolved against the current address: "b" seen from /docs/a
            // leads to /docs/b.
            const QUrl to = url.resolved(QUrl(response.redirectTo));
            if (delegate->willRedirect(to)) {
                // Starts over with the new address, which is logged and answered with its own
                // delay, stall or further redirect.
                request(to);
                return;
            }
            // Refused: the redirect itself is the final response.
            delegate->didReceiveResponse(url, 302, 0);
            return complete(QStringLiteral("未跟随重定向。"));
        }
        const qint64 announced = response.announcedLength.value_or(response.body.size());
        if (!delegate->didReceiveResponse(url, response.status, announced))
            return cancelNow();
        // At least 1, because a chunk size of 0 would keep deliver at the same offset forever.
        then(0, [body = response.body, chunk = std::max<qsizetype>(1, response.chunkSize)](Transfer &t) {
            t.deliver(body, 0, chunk);
        });
    }

    void deliver(const QByteArray &body, qsizetype offset, qsizetype chunk) {
        // A body of 150000 bytes in chunks of 65536 arrives as 65536, 65536 and 18928; the next
        // offset, 196608, is past the end and completes. An empty body completes without any
        // didReceiveData.
        if (offset >= body.size())
            return complete(std::nullopt);
        const QByteArray piece = body.mid(offset, chunk);
        {
            std::lock_guard counting(network->mutex);
            // Added before the delegate answers, so a piece it refuses is counted as well.
            network->bytesDelivered += int(piece.size());
        }
        if (!delegate->didReceiveData(piece))
            return cancelNow();
        then(0, [body, offset, chunk](Transfer &t) { t.deliver(body, offset + chunk, chunk); });
    }

    // For a delegate that answered false. cancel marks, counts and queues a completion; the direct
    // call normally reports first, and whichever comes second finds completed set.
    void cancelNow() {
        cancel();
        complete(QStringLiteral("已取消"));
    }

    void complete(const std::optional<QString> &error) {
        {
            std::lock_guard lock(mutex);
            if (completed)
                return;
            completed = true;
        }
        // Called with the mutex released, so the delegate may call cancel from here without
        // locking it twice.
        delegate->didComplete(error);
    }

    std::shared_ptr<Network> network;
    std::shared_ptr<LYHttpDelegate> delegate;
    std::mutex mutex;
    bool cancelRequested = false;
    bool completed = false;
};

SimHttpClient::SimHttpClient() : network_(std::make_shared<Network>()) {}

SimHttpClient::~SimHttpClient() = default;

std::shared_ptr<LYHttpTask> SimHttpClient::get(const QUrl &url, const LYHttpOptions &,
                                               std::shared_ptr<LYHttpDelegate> delegate) {
    auto transfer = std::make_shared<Transfer>(network_, std::move(delegate));
    // Not done in the constructor, because then needs shared_from_this, which works only once a
    // shared_ptr owns the transfer.
    transfer->request(url);
    return transfer;
}

void SimHttpClient::serve(const QString &url, const SimHttpResponse &response) {
    std::lock_guard lock(network_->mutex);
    // Passed through QUrl so that the key is spelled the way responseFor spells it. Transfers
    // already answered keep their own copy of the old response.
    network_->responses[QUrl(url).toString()] = response;
}

QStringList SimHttpClient::requests() const {
    std::lock_guard lock(network_->mutex);
    return network_->requests;
}

int SimHttpClient::cancelled() const {
    std::lock_guard lock(network_->mutex);
    return network_->cancelled;
}

int SimHttpClient::bytesDelivered() const {
    std::lock_guard lock(network_->mutex);
    return network_->bytesDelivered;
}
