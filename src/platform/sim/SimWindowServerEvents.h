#pragma once

#include "platform/WindowServerEvents.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// The window server's connection notices. The simulated desktop sends its own
// changes as the window server does, on the thread that made the change:
// window notices (life-cycle, geometry, order) only for the windows of the
// last accepted request; Space membership notices for every window; Space
// changes with window 0. A test sends any notice with send(), which calls the
// procedures registered for the event number on the caller's thread, with the
// payload's bytes as given (missing or short ones too). Thread-safe.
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
    // little-endian bytes; for Space membership the Space's 8 bytes, then the
    // window's.
    static QByteArray payloadFor(quint32 eventNumber, quint32 window, quint64 space = 0);
    void sendForWindow(quint32 eventNumber, quint32 window) {
        send(eventNumber, payloadFor(eventNumber, window));
    }

    // --- the desktop's own notices (any thread) ---
    // A window's life-cycle, geometry or order changed: sent when it is watched.
    void windowChanged(quint32 eventNumber, quint32 window);
    // A window joined or left a Space (0: every Space).
    void membershipChanged(quint32 eventNumber, quint64 space, quint32 window);
    // The Spaces or the current one of a display changed.
    void spacesChanged(quint32 eventNumber);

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
    std::vector<quint32> watchedSorted_; // for the desktop's notices
    int requests_ = 0;
};
