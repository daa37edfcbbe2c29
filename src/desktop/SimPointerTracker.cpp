/*
 * Keeps the simulated pointer in step with the real one by watching events of the whole
 * application. Moves and entries carry a position, which is mapped to the simulated desktop and
 * passed to the input; a leave makes settle() ask where the pointer is now. The filter only
 * observes and returns false throughout, so the windows still get their events.
 */
#include "desktop/SimPointerTracker.h"

#include "desktop/SimInput.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYScreenMapping.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>

SimPointerTracker::SimPointerTracker(QWidget &viewer, SimInput &input) : viewer_(viewer), input_(input) {
    qApp->installEventFilter(this);
}

SimPointerTracker::~SimPointerTracker() {
    qApp->removeEventFilter(this);
}

const QWidget *SimPointerTracker::programWindow(const QWindow *window) {
    // Matched by native window handle; a window marked as not shown on screen counts as none,
    // since the real pointer cannot be over it.
    for (const QWidget *widget : QYRegisteredWindows())
        if (widget->windowHandle() == window)
            return widget->testAttribute(Qt::WA_DontShowOnScreen) ? nullptr : widget;
    return nullptr;
}

bool SimPointerTracker::overViewer(const QPointF &at) const {
    return viewer_.isVisible() && QRectF(viewer_.geometry()).contains(at);
}

// The events come to the windows before their widgets; a window gets every
// move over it, whether a widget tracks the mouse or not.
bool SimPointerTracker::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::Leave)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    const bool viewer = window == viewer_.windowHandle();
    const QWidget *own = viewer ? nullptr : programWindow(window);
    if (!viewer && !own)
        return false;
    if (type == QEvent::Leave) {
        settle();
        return false;
    }
    // Only moves and entries get this far, and both are single-point events, which makes the cast
    // valid.
    const QPointF at = static_cast<QSinglePointEvent *>(event)->globalPosition();
    if (viewer) {
        // The viewer's moves are left to its own handler; sending them here too would put each
        // into the event stream twice.
        if (type == QEvent::Enter)
            input_.move(QYSimulatedPoint(at));
    } else if (overViewer(at)) {
        input_.moveOver(QYOwnWindowNumber(own), QYSimulatedPoint(at));
    } else {
        input_.leave();
    }
    return false;
}

// The server knows which window is on top where the pointer is now.
void SimPointerTracker::settle() {
    const QPoint at = QCursor::pos();
    const QWindow *under = QGuiApplication::topLevelAt(at);
    // Crossing from the viewer to a program window over it keeps the pointer on the desktop; that
    // window's own entry then places it.
    if (under && (under == viewer_.windowHandle() || (programWindow(under) && overViewer(at))))
        return;
    input_.leave();
}
