/*
 * Runs a private Xvfb with icewm on it and observes both through one xcb connection. start()
 * brings up the server, the connection, the damage reports and then the window manager, as each
 * needs the one before. Events are taken off the connection by drain(), called by the socket
 * notifier and by waitUntil(), which asks its condition again after them. Window queries are round
 * trips to the server, while pixels come from the framebuffer file that Xvfb writes.
 */
#include "support/LYXSession.h"

#include "support/LYProcessEventsUntil.h"
#include "support/LYProcessWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>
#include <cstdlib>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

// xcb hands out replies from malloc that the caller must free; a null reply is held as null and
// never passed to free.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Fields of the framebuffer file's header (an XWD file, fields big-endian).
enum XwdField {
    HeaderSize = 0,
    ImageWidth = 4,
    ImageHeight = 5,
    BytesPerLine = 12,
    ColorCount = 19,
};

// The header is a row of 4-byte fields, so field 4, the image width, starts at byte 16.
quint32 xwd(const uchar *file, XwdField field) {
    return qFromBigEndian<quint32>(file + 4 * field);
}

// This connection's grab of the root, and its end, reach the focused window
// as a grab's start and end at its ancestor: no news of the program, and a
// wait that woke on them would only grab again. A grab of the program's is
// told as at a window beside the focused one, or at that one itself.
bool ownGrab(const xcb_generic_event_t *event) {
    // The top bit marks an event another client sent with SendEvent; without the mask such an
    // event would match no type.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
    return focus->mode != XCB_NOTIFY_MODE_NORMAL && focus->mode != XCB_NOTIFY_MODE_WHILE_GRABBED &&
           focus->detail != XCB_NOTIFY_DETAIL_NONLINEAR &&
           focus->detail != XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
}

} // namespace

LYXSession::LYXSession(QSize screen) {
    // start() may have left a more exact reason, which this general one must not replace.
    if (!start(screen) && fault_.isEmpty())
        fault_ = QStringLiteral("the X display did not start");
}

LYXSession::~LYXSession() {
    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect closes
    // that descriptor.
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
    // The window manager is a client of the server and ends first, so that it does not lose its
    // display while running. Each process gets the full bound to end by itself before it is
    // killed.
    for (QProcess *process : {&windowManager_, &server_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(int(LYProcessWaitBound * 1000))) {
            process->kill();
            process->waitForFinished();
        }
    }
}

// Xvfb picks a free display (or takes the one LANYE_TEST_DISPLAY names, for
// a machine where displays are shared out) and names it on the descriptor it
// is given; the window manager is ready once it names itself on the root
// window.
bool LYXSession::start(QSize screen) {
    QStringList arguments{"-displayfd", "1", "-nolisten", "tcp", "-fbdir", framebuffer_.path()};
    arguments << "-screen"
              << "0" << QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    if (const QString wanted = qEnvironmentVariable("LANYE_TEST_DISPLAY"); !wanted.isEmpty())
        arguments.prepend(wanted);
    server_.start(QStringLiteral("Xvfb"), arguments);
    if (!server_.waitForStarted()) {
        fault_ = QStringLiteral("Xvfb did not start (scripts/setup installs it)");
        return false;
    }
    // A server that exits early ends the wait as well, instead of using up the whole deadline.
    processEventsUntil([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; });
    // A line "99" becomes ":99". When nothing was written, only the colon is left, which the next
    // check takes as failure.
    display_ = ":" + QString::fromLatin1(server_.readLine()).trimmed();
    if (display_ == ":")
        return false;
    // xcb_connect answers a connection object even when it fails, so the error needs its own check
    // and the destructor disconnects in either case.
    connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_))
        return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Selected before the window manager starts, so that the property by which it announces itself
    // on the root wakes the wait at the end.
    select(root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Every drawing on the screen is reported (damage on the root window).
    const Owned<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr),
        &std::free);
    // Extension event numbers are assigned by the server, so the base has to be asked for; drain()
    // adds XCB_DAMAGE_NOTIFY to it.
    damageEvent_ = xcb_get_extension_data(connection_, &xcb_damage_id)->first_event;
    damage_ = xcb_generate_id(connection_);
    // At this level the server reports once when the damage stops being empty, then stays silent
    // until drain() subtracts it.
    xcb_damage_create(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(connection_);
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });

    // Needs display_, which is known only once the server has named its display.
    windowManager_.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.start(QStringLiteral("icewm"), {});
    if (!windowManager_.waitForStarted()) {
        fault_ = QStringLiteral("icewm did not start (scripts/setup installs it)");
        return false;
    }
    framebufferFile_.setFileName(framebuffer_.path() + "/Xvfb_screen0");
    return waitUntil(
               [&] { return !property(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }) &&
           version != nullptr;
}

QProcessEnvironment LYXSession::environment(QProcessEnvironment base) const {
    base.insert("DISPLAY", display_);
    // Without these two removals, a program started with this environment could pick the Wayland
    // session or another Qt platform over this display.
    base.remove("WAYLAND_DISPLAY");
    base.remove("QT_QPA_PLATFORM");
    return base;
}

void LYXSession::watch(const QString &folder) {
    folders_.addPath(folder);
}

// Takes every event that has arrived, without blocking, and answers whether one of them was more
// than the echo of this connection's own keyboard grab.
bool LYXSession::drain() {
    bool came = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        const quint8 type = event->response_type & 0x7f;
        if (type == damageEvent_ + XCB_DAMAGE_NOTIFY)
            xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
        // Only windows given to countUnmaps() have an entry; unmaps of others are passed over.
        if (type == XCB_UNMAP_NOTIFY)
            if (auto counted = unmaps_.find(reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window);
                counted != unmaps_.end())
                ++*counted;
        // Has to come before the free, since ownGrab() reads the event.
        came = came || !ownGrab(event);
        std::free(event);
    }
    // xcb buffers requests: unsent, the subtraction above would leave the damage standing and no
    // further drawing would be reported.
    xcb_flush(connection_);
    return came;
}

bool LYXSession::waitUntil(const std::function<bool()> &condition) {
    // Besides marking the deadline, the timer's firing is itself an event, which wakes
    // processEvents() when nothing else happens.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(int(LYProcessWaitBound * 1000));
    for (;;) {
        if (condition())
            return true;
        // Events read while the condition asked the server wake nothing: ask again.
        if (drain())
            continue;
        if (!guard.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QImage LYXSession::screen() const {
    // Mapped on the first call and kept. A failed try leaves mapped_ null, and the caller gets a
    // null image.
    if (!mapped_ && framebufferFile_.open(QIODevice::ReadOnly))
        mapped_ = framebufferFile_.map(0, framebufferFile_.size());
    if (!mapped_)
        return {};
    // The pixels follow the header and a colour table of 12 bytes an entry: a header of 160 bytes
    // and 256 colours put them at 160 + 3072 = 3232.
    const quint32 offset = xwd(mapped_, HeaderSize) + 12 * xwd(mapped_, ColorCount);
    // The image is a view of the mapping, not a copy: it changes as the server draws and must not
    // outlive this session. Use copy() to keep a moment.
    return QImage(mapped_ + offset, int(xwd(mapped_, ImageWidth)), int(xwd(mapped_, ImageHeight)),
                  qsizetype(xwd(mapped_, BytesPerLine)), QImage::Format_RGB32);
}

QColor LYXSession::pixel(QPoint at) const {
    return screen().pixelColor(at);
}

QByteArray LYXSession::property(quint32 window, const char *name, quint32 type) const {
    // The length is counted in 4-byte units, so at most 16384 bytes come back and a longer value
    // is cut there. A property of another type than asked for yields no bytes, just like a missing
    // one.
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, atom(name), type, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

quint32 LYXSession::atom(const char *name) const {
    // The 0 makes the server create an atom it does not know yet, so a name nobody has used still
    // gets a valid number.
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, quint16(qstrlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : 0;
}

QRect LYXSession::workArea() const {
    const QByteArray area = property(root_, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn, 4 bytes apiece; the
    // first 16 bytes are the first desktop's.
    if (area.size() < 16)
        return {};
    const auto *values = reinterpret_cast<const quint32 *>(area.constData());
    return QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

QList<quint32> LYXSession::clients() const {
    const QByteArray list = property(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    const auto *windows = reinterpret_cast<const quint32 *>(list.constData());
    // Each window is 4 bytes, so 12 bytes give three clients, and a missing property gives an
    // empty list.
    return QList<quint32>(windows, windows + list.size() / 4);
}

QString LYXSession::title(quint32 window) const {
    return QString::fromUtf8(property(window, "_NET_WM_NAME", atom("UTF8_STRING")));
}

qint64 LYXSession::pid(quint32 window) const {
    const QByteArray value = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    // -1 stands for a window that does not name its process, which keeps it from matching a real
    // pid.
    return value.size() == 4 ? *reinterpret_cast<const quint32 *>(value.constData()) : -1;
}

QStringList LYXSession::states(quint32 window) const {
    const QByteArray value = property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    QStringList names;
    const auto *atoms = reinterpret_cast<const quint32 *>(value.constData());
    for (qsizetype i = 0; i < value.size() / 4; ++i) {
        // States arrive as atom numbers, so each costs one more round trip for its name; an atom
        // without an answer is left out.
        const Owned<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atoms[i]), nullptr),
            &std::free);
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                         xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

quint32 LYXSession::inputFocus() const {
    const Owned<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
    // The values 0 (none) and 1 (pointer root) are no windows; both are answered as 0, which
    // callers can test as false.
    return focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
}

// A grab of the root window, which is always on the screen, is refused as
// already grabbed only while another client holds one (a keyboard frozen by
// another client's grab of the pointer is no keyboard held).
bool LYXSession::keyboardGrabbed() {
    // With focus events selected on the focused window, a later grab or release by another client
    // reaches drain() and wakes a waitUntil() that polls this method.
    if (const quint32 focus = inputFocus())
        select(focus, XCB_EVENT_MASK_FOCUS_CHANGE);
    const int status = grab();
    // The grab was only a probe: kept, it would take the keyboard from the program under test.
    if (status == XCB_GRAB_STATUS_SUCCESS)
        letKeyboardGo();
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Unlike the probe in keyboardGrabbed(), a grab that succeeds here lasts until letKeyboardGo() or
// the end of the connection.
bool LYXSession::grabKeyboard() {
    return grab() == XCB_GRAB_STATUS_SUCCESS;
}

int LYXSession::grab() {
    const Owned<xcb_grab_keyboard_reply_t> reply(
        xcb_grab_keyboard_reply(connection_,
                                xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    // -1 equals no grab status, so without a reply both callers answer false.
    return reply ? reply->status : -1;
}

void LYXSession::letKeyboardGo() {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    // No reply is awaited here that would push the request out, so without the flush the keyboard
    // could stay held.
    xcb_flush(connection_);
}

qint64 LYXSession::currentDesktop() const {
    const QByteArray value = property(root_, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    return value.size() == 4 ? *reinterpret_cast<const quint32 *>(value.constData()) : -1;
}

quint32 LYXSession::transientFor(quint32 window) const {
    const QByteArray value = property(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return value.size() == 4 ? *reinterpret_cast<const quint32 *>(value.constData()) : 0;
}

QRect LYXSession::area(quint32 window) const {
    const Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
    // A window's own position is relative to its parent, which is the frame once a window manager
    // has reparented it; translating its corner (0, 0) gives the place on the screen.
    const Owned<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection_,
                                        xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QRect LYXSession::frame(quint32 window) const {
    QRect inner = area(window);
    if (inner.isNull())
        return {};
    const QByteArray extents = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() == 16) {
        const auto *e = reinterpret_cast<const quint32 *>(extents.constData());
        // The extents come as left, right, top, bottom. A window of 400x300 at (104, 130) with
        // extents 4, 4, 26, 4 has a frame of 408x330 at (100, 104).
        inner.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    return inner;
}

QList<quint32> LYXSession::children(quint32 window) const {
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return QList<quint32>(first, first + xcb_query_tree_children_length(tree.get()));
}

// What the tray embeds are viewable windows below the root's children that
// the window manager does not manage as clients.
QList<quint32> LYXSession::trayIcons(qint64 pid) const {
    const QList<quint32> managed = clients();
    QList<quint32> icons, walk;
    // The walk starts one level below the root's children, so a top-level popup is never taken for
    // an icon.
    for (quint32 top : children(root_))
        walk << children(top);
    while (!walk.isEmpty()) {
        const quint32 window = walk.takeFirst();
        // Children are queued whether or not the window itself counts, so icons are found at any
        // depth, nearest levels first.
        walk << children(window);
        if (!managed.contains(window) && this->pid(window) == pid && mapState(window).viewable)
            icons << window;
    }
    return icons;
}

LYXSession::MapState LYXSession::mapState(quint32 window) const {
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
        &std::free);
    if (!attributes)
        return {};
    return {attributes->map_state == XCB_MAP_STATE_VIEWABLE, bool(attributes->override_redirect)};
}

// Looks only at the root's direct children: a window with override-redirect set is not reparented
// into a frame, so it stays there, and its pid can be read from it directly.
QList<quint32> LYXSession::popups(qint64 pid) const {
    QList<quint32> popups;
    for (quint32 window : children(root_)) {
        if (const MapState state = mapState(window);
            this->pid(window) == pid && state.viewable && state.unmanaged)
            popups << window;
    }
    return popups;
}

void LYXSession::select(quint32 window, quint32 events) {
    // A window seen for the first time starts with an empty mask.
    quint32 &selected = selected_[window];
    if ((selected & events) == events)
        return;
    // The server replaces this connection's whole mask for the window, so the earlier events are
    // sent along: adding structure events to a window already watched for focus must keep both.
    selected |= events;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &selected);
    xcb_flush(connection_);
}

void LYXSession::countUnmaps(quint32 window) {
    select(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Calling this again for the same window sets its count back to zero.
    unmaps_.insert(window, 0);
}

bool LYXSession::xdotool(const QStringList &arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    tool.start(QStringLiteral("xdotool"), arguments);
    // A tool that cannot be started fails here too. Success says that xdotool finished, not that
    // the program has reacted; that takes a waitUntil().
    return tool.waitForFinished(int(LYProcessWaitBound * 1000)) &&
           tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}
