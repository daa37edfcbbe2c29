#pragma once

#include "platform/WindowServer.h"

#include <QPointF>
#include <QVariantMap>
#include <deque>
#include <map>

class SimDesktop;
class SimWindow;

// Window lists derived from the simulated desktop's windows and order. A
// window is on screen while it is in view in its Space, not minimized, and
// its application is not hidden. A test may queue canned lists that the next
// calls answer instead, one per call, to show a list that is stale or
// malformed.
class SimWindowServer : public WindowServer {
  public:
    explicit SimWindowServer(SimDesktop &desktop) : desktop_(desktop) {}

    QVariantList copyWindowList(LYWindowListScope scope, bool excludeDesktopElements) override;
    QVariantList copyWindowInfo(const QList<quint32> &windowNumbers) override;
    int cursorWindowLevel() override { return LYCursorWindowLevel; }

    // The window the pointer is over at the point, in the lists' order: the
    // frontmost on-screen window there that takes the pointer (not
    // click-through), the Dock's band among them; 0 for none.
    quint32 windowNumberAt(const QPointF &point);

    // The next window-list call of this scope answers rows, whatever it asks
    // about desktop elements; later calls take the lists queued after it.
    void answerNextList(LYWindowListScope scope, const QVariantList &rows);

  private:
    QVariantMap rowLocked(const SimWindow &window) const;

    SimDesktop &desktop_;
    std::map<LYWindowListScope, std::deque<QVariantList>> canned_; // under the desktop's lock
};
