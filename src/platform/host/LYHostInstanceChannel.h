#pragma once

#include "platform/InstanceChannel.h"

#include <QByteArray>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

class LYTimer;
class QSocketNotifier;

// The instance channel between processes of one user: a Unix stream socket in
// the user's runtime folder ($XDG_RUNTIME_DIR), else in the data folder. Each
// connection carries notice names, one per line (UTF-8). The socket file is
// 0600 inside a folder only its owner may enter, and a peer of another user is
// dropped before anything it sent is read.
//
// A confused or hostile peer cannot take the listener down: at most
// kMaxConnections are served at once (later ones wait in the kernel's backlog,
// and a sender finding that full is told so), a connection silent for
// kIdleSeconds is closed, running out of descriptors only pauses accepting,
// and a listener that fails is set up again.
class LYHostInstanceChannel : public InstanceChannel {
  public:
    static constexpr qsizetype kMaxNoticeBytes = 2048; // one line, its line feed included
    static constexpr std::size_t kMaxConnections = 16;
    static constexpr double kIdleSeconds = 2.0;
    // Pause after running out of descriptors, and between attempts to listen again.
    static constexpr double kRetrySeconds = 1.0;

    LYHostInstanceChannel();
    ~LYHostInstanceChannel() override;

    // Must run on the main thread. Notices reach onNotification on a later
    // turn of the main queue, once their connection has been read, in the
    // order they arrived. The holder of the instance lock is the only
    // listener, so a socket file left behind by a process that died is replaced.
    bool listen(QString *message) override;
    void stopListening() override;
    // Never blocks: a listener that does not take the connection at once
    // counts as absent. Needs no application object, so a second launch can
    // post before it has one.
    bool post(const QString &name) override;
    // As post(); *message says why a notice was not delivered.
    bool post(const QString &name, QString *message);

    // The socket's path as file-system bytes: the first place that is a folder
    // private to this user and keeps the path short enough for a socket address.
    // nullopt with *message when there is none.
    static std::optional<QByteArray> socketPath(QString *message);

  private:
    struct Connection;

    bool openListener(QString *message);
    void closeListener();
    void acceptConnections();
    void pauseAccepting();
    void listenAgainLater();
    void readConnection(int fd);
    void closeConnection(int fd);
    void deliver(QStringList notices);

    int listenFd_ = -1;
    QByteArray path_;
    std::unique_ptr<QSocketNotifier> acceptable_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    bool wanted_ = false; // listen() succeeded and stopListening() has not been called
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
