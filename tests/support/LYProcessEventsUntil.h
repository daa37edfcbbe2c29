#pragma once

#include "base/Dispatch.h"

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

// Until everything other threads posted to main so far has run there: a
// marker posted now comes after it.
inline bool serveWhatIsPosted() {
    bool served = false;
    LYMainAsync([&] { served = true; });
    return processEventsUntil([&] { return served; });
}
