#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// Serves the main loop until done() or a generous deadline. Work of other
// threads and processes reaches it here, so it waits for their events, never
// sleeps; the guard timer only ends a wait that would otherwise never end.
template <typename Done> bool processEventsUntil(Done done) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(30'000);
    while (!done() && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}
