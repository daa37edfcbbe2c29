#pragma once

#include "platform/HttpClient.h"

#include <memory>

// Plain GET requests through Qt Network, on a thread of the client's own that
// runs an event loop; the delegates hear their callbacks there. Each request
// has a network manager of its own, so nothing is cached or remembered between
// requests; redirects are followed only when the delegate agrees to each one.
// Destroying the client aborts the transfers still under way, without
// callbacks, and stops its thread.
class LYHostHttpClient : public HttpClient {
  public:
    LYHostHttpClient();
    ~LYHostHttpClient() override;

    std::shared_ptr<LYHttpTask> get(const QUrl &url, const LYHttpOptions &options,
                                    std::shared_ptr<LYHttpDelegate> delegate) override;

    struct Home;

  private:
    std::shared_ptr<Home> home_;
};
