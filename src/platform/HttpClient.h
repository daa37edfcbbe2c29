#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The one request's time-outs, in seconds: without any data for
// requestTimeout, or unfinished after resourceTimeout, it fails.
struct LYHttpOptions {
    double requestTimeout = 60;
    double resourceTimeout = 7 * 24 * 3600.0;
};

// What a download tells its delegate, one callback at a time and in order, on
// a thread of the client's own (never main, never the caller's queue). A
// callback answering false cancels the transfer. didComplete comes exactly
// once, last, with an error text when the transfer failed or was cancelled.
class LYHttpDelegate {
  public:
    virtual ~LYHttpDelegate() = default;

    // The final response's address, HTTP status and announced length (-1 when
    // not announced). A redirect the delegate refused arrives here as the
    // final response, and the transfer then fails.
    virtual bool didReceiveResponse(const QUrl &url, std::optional<int> status, qint64 expectedLength) = 0;
    // The server redirects to `to`; false refuses to follow.
    virtual bool willRedirect(const QUrl &to) = 0;
    virtual bool didReceiveData(const QByteArray &bytes) = 0;
    virtual void didComplete(const std::optional<QString> &error) = 0;
};

// One transfer under way.
class LYHttpTask {
  public:
    virtual ~LYHttpTask() = default;
    // Ends the transfer: the delegate hears didComplete with an error unless it
    // completed already. Any thread.
    virtual void cancel() = 0;
};

// Plain GET requests. Every request is ephemeral: no cache is read or written,
// no cookie or credential is stored. Any thread.
class HttpClient {
  public:
    virtual ~HttpClient() = default;

    // Starts a GET of url; the client keeps the delegate until didComplete.
    virtual std::shared_ptr<LYHttpTask> get(const QUrl &url, const LYHttpOptions &options,
                                            std::shared_ptr<LYHttpDelegate> delegate) = 0;
};
