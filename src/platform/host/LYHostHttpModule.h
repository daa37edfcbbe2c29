#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <memory>
#include <mutex>

// The HTTP client's module ("lanye-http.so", beside the module or executable
// that holds this code) and its entry, which makes a client the caller owns.
inline constexpr char LYHttpModule[] = "lanye-http.so";
inline constexpr char LYHttpEntryName[] = "LYMakeHttpClient";
using LYHttpEntry = HttpClient *(*)();

// Plain GET requests through the HTTP client of its own module, loaded on the
// first request: Qt Network and the libraries under it (Kerberos, the proxy
// resolver) stay out of the program's start, and most runs never download a
// cover. When the module cannot be loaded every request fails, telling why,
// on a thread of its own. Any thread.
class LYHostHttpModule : public HttpClient {
  public:
    // The module at path, or beside this code's own file.
    explicit LYHostHttpModule(QString path = {});
    ~LYHostHttpModule() override;

    std::shared_ptr<LYHttpTask> get(const QUrl &url, const LYHttpOptions &options,
                                    std::shared_ptr<LYHttpDelegate> delegate) override;

  private:
    void load();

    QString path_;
    std::once_flag loaded_;
    std::unique_ptr<HttpClient> client_;
    QString failure_;
};
