#pragma once

#include "platform/HttpClient.h"

#include <QStringList>

// How the simulated network answers one address.
struct SimHttpResponse {
    int status = 200;
    QByteArray body{};
    // The announced length: the body's size when nullopt, -1 for none.
    std::optional<qint64> announcedLength{};
    qsizetype chunkSize = 65536; // the body arrives in pieces of this size
    QString redirectTo{};        // non-empty: a 302 to this address instead
    double delay = 0;            // seconds before the response arrives
    bool stalls = false;         // the response never arrives
};

// The simulated network: only the addresses a test serves exist; any other
// fails as an unknown host. Callbacks are delivered as global work, one after
// another, so they never overlap. Nothing leaves the process. Any thread.
class SimHttpClient : public HttpClient {
  public:
    SimHttpClient();
    ~SimHttpClient() override;

    std::shared_ptr<LYHttpTask> get(const QUrl &url, const LYHttpOptions &options,
                                    std::shared_ptr<LYHttpDelegate> delegate) override;

    // --- steering ---
    void serve(const QString &url, const SimHttpResponse &response);

    // --- observation ---
    QStringList requests() const; // addresses asked for, redirects followed included
    int cancelled() const;        // transfers ended by a cancel
    int bytesDelivered() const;   // body bytes handed to delegates

    struct Network;
    struct Transfer;

  private:
    // Shared with the transfers, which may outlive the client.
    std::shared_ptr<Network> network_;
};
