#include "ui/QYX11KeyboardGrab.h"

#include "ui/QYX11Window.h"

#include <QCoreApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

QYX11KeyboardGrab::QYX11KeyboardGrab(std::function<void()> focusChanged)
    : focusChanged_(std::move(focusChanged)) {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
}

QYX11KeyboardGrab::~QYX11KeyboardGrab() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    release();
}

// The owner's windows still get their keys (owner events), so Qt keeps
// routing keys to whichever window of the program has the focus.
void QYX11KeyboardGrab::take(QWindow *window) {
    if (held())
        return;
    xcb_connection_t *x = QYX11Connection();
    if (!x) {
        held_ = true;
        return;
    }
    const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(x,
                                xcb_grab_keyboard(x, 1, xcb_window_t(window->winId()), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    window_ = held_ ? window : nullptr;
}

// Only a grab of ours is let go: a menu of the program may hold its own.
void QYX11KeyboardGrab::release() {
    if (!std::exchange(held_, false))
        return;
    window_ = nullptr;
    if (xcb_connection_t *x = QYX11Connection()) {
        xcb_ungrab_keyboard(x, XCB_CURRENT_TIME);
        xcb_flush(x);
    }
}

// A grab's window that leaves the screen takes the grab with it.
bool QYX11KeyboardGrab::held() const {
    return held_ && (!QYX11Connection() || (window_ && window_->isVisible()));
}

// The server tells the windows that had and have the focus of every change,
// and of a grab's start and end as if the focus went to the grab's window
// and back. A grab starting is the program's own, or a menu's of the
// program, which keeps the keyboard for the program; any grab ending leaves
// none, whoever held it.
bool QYX11KeyboardGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    const quint8 mode = reinterpret_cast<const xcb_focus_in_event_t *>(event)->mode;
    if (mode == XCB_NOTIFY_MODE_GRAB)
        return false;
    if (mode == XCB_NOTIFY_MODE_UNGRAB) {
        held_ = false;
        window_ = nullptr;
    }
    if (focusChanged_)
        focusChanged_();
    return false;
}
