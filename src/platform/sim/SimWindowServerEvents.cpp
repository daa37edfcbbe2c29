/*
 * Holds the registered procedures and the watched windows under one mutex, and delivers notices by
 * calling the procedures on the sender's thread. Window, Space and hand-made notices all end in
 * send, which picks the procedures under the mutex and calls them after letting it go. Window
 * changes pass the watch list first; the Space notices go straight on.
 */
#include "platform/sim/SimWindowServerEvents.h"

#include <QtEndian>
#include <algorithm>

bool SimWindowServerEvents::available() {
    std::lock_guard guard(mutex_);
    return available_;
}

int SimWindowServerEvents::registerNotifyProc(qint32 connection, LYConnectionNotifyProc proc,
                                              quint32 eventNumber, void *userData) {
    (void)userData;
    std::lock_guard guard(mutex_);
    if (connection != kConnection || !proc || eventNumber == refusedEvent_)
        return kRefused;
    // Duplicates are kept: a pair registered twice is called twice for each event.
    registrations_.append({eventNumber, proc});
    return 0;
}

void SimWindowServerEvents::removeNotifyProc(qint32 connection, LYConnectionNotifyProc proc,
                                             quint32 eventNumber, void *userData) {
    (void)connection, (void)userData;
    std::lock_guard guard(mutex_);
    // Takes out one entry, so a pair registered twice needs two removals; a pair not found changes
    // nothing.
    registrations_.removeOne(std::pair(eventNumber, proc));
}

// An accepted request replaces the watch list: after {7, 3} and then {5}, only 5 is watched. A
// count of 0 empties it, even with a null pointer. A refused request leaves the list and the
// request count as they were.
int SimWindowServerEvents::requestNotificationsForWindows(qint32 connection, const quint32 *windows,
                                                          int count) {
    std::lock_guard guard(mutex_);
    if (connection != kConnection || refuseRequests_ || count < 0 || (count > 0 && !windows))
        return kRefused;
    ++requests_;
    watched_ = QList<quint32>(windows, windows + count);
    // The sorted copy serves the binary search in windowChanged, while watched_ keeps the caller's
    // order; both must change together.
    watchedSorted_.assign(watched_.begin(), watched_.end());
    std::sort(watchedSorted_.begin(), watchedSorted_.end());
    return 0;
}

void SimWindowServerEvents::send(quint32 eventNumber, const QByteArray &payload) {
    // Copied out so that a procedure may register, remove or request in turn without locking the
    // mutex twice. One removed after the copy is still called this time.
    QList<LYConnectionNotifyProc> procs;
    {
        std::lock_guard guard(mutex_);
        for (const auto &[event, proc] : registrations_)
            if (event == eventNumber)
                procs.append(proc);
    }
    // A copy of exactly the bytes given, so that a read past the end is seen
    // by the address sanitizer.
    const QByteArray bytes(payload.constData(), payload.size());
    for (LYConnectionNotifyProc proc : procs)
        proc(eventNumber, bytes.isEmpty() ? nullptr : bytes.constData(), std::size_t(bytes.size()));
}

void SimWindowServerEvents::sendWithoutPayload(quint32 eventNumber) {
    send(eventNumber, QByteArray());
}

// Window 258 gives the bytes 02 01 00 00. For a membership event the 64-bit Space fills the first
// 8 bytes, so the window starts at offset 8; other events ignore the Space.
QByteArray SimWindowServerEvents::payloadFor(quint32 eventNumber, quint32 window, quint64 space) {
    const bool membership = eventNumber == LYWindowEventJoinedSpace || eventNumber == LYWindowEventLeftSpace;
    QByteArray bytes(membership ? 12 : 4, '\0');
    if (membership)
        qToLittleEndian(space, bytes.data());
    qToLittleEndian(window, bytes.data() + (membership ? 8 : 0));
    return bytes;
}

// The mutex is held for the look-up alone, because send locks it again and it is not recursive.
void SimWindowServerEvents::windowChanged(quint32 eventNumber, quint32 window) {
    {
        std::lock_guard guard(mutex_);
        if (!std::binary_search(watchedSorted_.begin(), watchedSorted_.end(), window))
            return;
    }
    sendForWindow(eventNumber, window);
}

void SimWindowServerEvents::membershipChanged(quint32 eventNumber, quint64 space, quint32 window) {
    send(eventNumber, payloadFor(eventNumber, window, space));
}

void SimWindowServerEvents::spacesChanged(quint32 eventNumber) {
    sendForWindow(eventNumber, 0);
}

void SimWindowServerEvents::setAvailable(bool available) {
    std::lock_guard guard(mutex_);
    available_ = available;
}

// One number is held at a time, so a second call replaces the first. Registrations already made
// stay.
void SimWindowServerEvents::refuseRegistration(quint32 eventNumber) {
    std::lock_guard guard(mutex_);
    refusedEvent_ = eventNumber;
}

void SimWindowServerEvents::refuseRequests(bool refuse) {
    std::lock_guard guard(mutex_);
    refuseRequests_ = refuse;
}

QList<quint32> SimWindowServerEvents::registeredEvents() const {
    std::lock_guard guard(mutex_);
    QList<quint32> events;
    for (const auto &registration : registrations_)
        events.append(registration.first);
    return events;
}

QList<quint32> SimWindowServerEvents::watchedWindows() const {
    std::lock_guard guard(mutex_);
    return watched_;
}

int SimWindowServerEvents::requestCount() const {
    std::lock_guard guard(mutex_);
    return requests_;
}
