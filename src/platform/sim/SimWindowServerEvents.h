#pragma once

#include "platform/WindowServerEvents.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <set>
#include <utility>

// The window server's connection notices, sent by the test: send() calls the
// procedures registered for the event number on the caller's thread, with the
// payload's bytes as given (missing or short ones too), as the window server
// does from its own threads. The sim sends nothing by itself. Thread-safe.
class SimWindowServerEvents : public WindowServerEvents {
  public:
    bool available() override;
    qint32 mainConnection() override { return kConnection; }
    int registerNotifyProc(qint32 connection, LYConnectionNotifyProc proc, quint32 eventNumber,
                           void *userData) override;
    void removeNotifyProc(qint32 connection, LYConnectionNotifyProc proc, quint32 eventNumber,
                          void *userData) override;
    int requestNotificationsForWindows(qint32 connection, const quint32 *windows, int count) override;

    static constexpr qint32 kConnection = 0x5a17;
    static constexpr int kRefused = 1000; // the window server's error for a refused call

    // --- steering, any thread ---
    // Calls the procedures of the event with exactly these bytes.
    void send(quint32 eventNumber, const QByteArray &payload);
    // No payload at all (a null pointer with length 0).
    void sendWithoutPayload(quint32 eventNumber);
    // The payload the event's kind carries for a window: the number as 4
    // little-endian bytes, at bytes 8 to 11 of 12 for Space membership.
    static QByteArray payloadFor(quint32 eventNumber, quint32 window);
    void sendForWindow(quint32 eventNumber, quint32 window) {
        send(eventNumber, payloadFor(eventNumber, window));
    }

    void setAvailable(bool available);
    // Refuses the registration of this event number (0: none).
    void refuseRegistration(quint32 eventNumber);
    void refuseRequests(bool refuse);

    // --- spies ---
    QList<quint32> registeredEvents() const; // in registration order
    QList<quint32> watchedWindows() const;   // of the last accepted request
    int requestCount() const;

  private:
    mutable std::mutex mutex_;
    bool available_ = true;
    quint32 refusedEvent_ = 0;
    bool refuseRequests_ = false;
    QList<std::pair<quint32, LYConnectionNotifyProc>> registrations_;
    QList<quint32> watched_;
    int requests_ = 0;
};
