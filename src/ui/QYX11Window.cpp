/*
 * Asks the X server about the program's windows and draws into them, over the xcb connection Qt
 * already holds. Without that connection each entry point returns early with a harmless answer. A
 * question is a round trip: the request goes out, the call blocks for the reply, and a null reply
 * counts as no answer. Requests without a reply only queue up in xcb, so the functions that change
 * something end with a flush. No state is kept between calls.
 */
#include "ui/QYX11Window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete. The deleter is
// a plain function pointer, which is why it is passed at each construction.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The 0 asks the server to create a name it does not know yet, so NONE comes back only when the
// request itself fails. Each call waits for the server.
xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name) {
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

xcb_connection_t *QYX11Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void QYX11SkipTaskbar(QWidget *window) {
    xcb_connection_t *x = QYX11Connection();
    if (!x)
        return;
    // winId() creates the native window if there is none yet, so the property has a window to sit
    // on before mapping.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr),
        &std::free);
    const auto *present =
        reply ? static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get())) : nullptr;
    // The length is in bytes and an atom takes 4: a reply of 8 bytes holds 2 atoms. A property
    // that is not set has format 0, which gives a count of 0, and both names are then appended.
    const int count = reply && reply->format == 32 ? xcb_get_property_value_length(reply.get()) / 4 : 0;
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(x, name);
        // Appending keeps the states already there, and the search keeps a second call from adding
        // a name twice.
        if (std::find(present, present + count, wanted) == present + count)
            xcb_change_property(x, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &wanted);
    }
    xcb_flush(x);
}

// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool QYX11NeedsWindowShapes() {
    xcb_connection_t *x = QYX11Connection();
    char *host = nullptr;
    int display = 0, screen = 0;
    // A null name means the DISPLAY variable. With ":0.1" the screen is 1 and the selection asked
    // for is _NET_WM_CM_S1.
    if (!x || !xcb_parse_display(nullptr, &host, &display, &screen))
        return false;
    std::free(host);
    const xcb_atom_t selection = atom(x, "_NET_WM_CM_S" + QByteArray::number(screen));
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr), &std::free);
    return owner && owner->owner == XCB_NONE;
}

// The server hands out window ids in ranges, one to each client: a window of
// the program has an id in the program's range.
QYX11Focus QYX11InputFocus() {
    xcb_connection_t *x = QYX11Connection();
    if (!x)
        return {.window = QGuiApplication::focusWindow()};
    const Owned<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr), &std::free);
    const xcb_setup_t *setup = xcb_get_setup(x);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // None is 0 and PointerRoot is 1, so one comparison covers both. The root window has to be
    // ruled out here, or its id would count as another client's below.
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root)
        return {};
    // The mask covers the bits a client may choose itself. With base 0x2600000 and mask 0x1fffff,
    // window 0x2600007 reduces to the base and is the program's, while 0x1c00003 does not and lies
    // elsewhere.
    if ((focus->focus & ~setup->resource_id_mask) != setup->resource_id_base)
        return {.elsewhere = true};
    // Only windows that have one are asked for their id: asking makes one.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle() && xcb_window_t(window->winId()) == focus->focus)
            return {.window = window};
    return {};
}

// A request may carry no more than the server's maximum length: a tall image
// goes in bands of whole rows, and one whose rows lie apart row by row.
void QYX11PutImage(QWindow *window, const QImage &image, const QPoint &at) {
    xcb_connection_t *x = QYX11Connection();
    if (!x || image.isNull())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_gcontext_t gc = xcb_generate_id(x);
    xcb_create_gc(x, gc, id, 0, nullptr);
    const quint8 depth = image.format() == QImage::Format_RGB32 ? 24 : 32;
    // Both depths use 4 bytes for a pixel; at depth 24 the fourth byte is padding.
    const qsizetype line = qsizetype(image.width()) * 4;
    constexpr qsizetype header = 24; // the request's own bytes before the pixels
    // xcb gives the maximum in units of 4 bytes. A limit of 65535 units leaves 262116 bytes for
    // pixels; at 1000 pixels a row takes 4000, so a band is 65 rows and an image of 200 rows goes
    // as 65, 65, 65 and 5. A band is read as one run of memory, so padding between rows would be
    // sent as pixels: hence single rows then.
    const qsizetype most = qsizetype(xcb_get_maximum_request_length(x)) * 4 - header;
    const int band =
        image.bytesPerLine() == line ? int(std::clamp<qsizetype>(most / line, 1, image.height())) : 1;
    for (int row = 0; row < image.height(); row += band) {
        const int rows = std::min(band, image.height() - row);
        xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, quint16(image.width()), quint16(rows),
                      qint16(at.x()), qint16(at.y() + row), 0, depth, quint32(line * rows),
                      image.constScanLine(row));
    }
    // The server handles requests in order, so the context may be freed right behind the drawing
    // that uses it.
    xcb_free_gc(x, gc);
    xcb_flush(x);
}
