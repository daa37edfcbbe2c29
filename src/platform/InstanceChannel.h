#pragma once

#include <QString>
#include <functional>

// Stands in for distributed notifications between processes of this program
// for the same user (the only name today is "local.lanye.reopen", no payload).
class InstanceChannel {
  public:
    virtual ~InstanceChannel() = default;

    // Starts listening; handlers run on the main thread. Answers false with a
    // message when the channel cannot be opened (the program runs on without it).
    virtual bool listen(QString *message) = 0;
    virtual void stopListening() = 0;

    // Posts name to the running instance, delivered immediately. Answers false
    // when nobody listens.
    virtual bool post(const QString &name) = 0;

    std::function<void(const QString &name)> onNotification;
};
