#pragma once

#include "platform/InstanceChannel.h"

#include <QByteArray>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The instance channel between processes of one user: a Unix stream socket in
// the user's runtime folder ($XDG_RUNTIME_DIR), else in the data folder. Each
// connection carries notice names, one per line (UTF-8). The socket file is
// 0600 inside a folder only its owner may enter, and a peer of another user is
// dropped before anything it sent is read.
class LYHostInstanceChannel : public InstanceChannel {
  public:
    LYHostInstanceChannel();
    ~LYHostInstanceChannel() override;

    // Must run on the main thread; notices arrive there. The holder of the
    // instance lock is the only listener, so a socket file left behind by a
    // process that died is replaced.
    bool listen(QString *message) override;
    void stopListening() override;
    // Never blocks: a listener that does not accept at once counts as absent.
    // Needs no application object, so a second launch can post before it has one.
    bool post(const QString &name) override;

    // The socket's path as file-system bytes: the first place that is a folder
    // private to this user and keeps the path short enough for a socket address.
    // nullopt with *message when there is none.
    static std::optional<QByteArray> socketPath(QString *message);

  private:
    void acceptConnections();
    void readNotices(QLocalSocket *socket);

    std::unique_ptr<QLocalServer> server_;
    QByteArray path_;
};
