#include "desktop/SimDesktopViewer.h"

#include "base/QYIsolatedName.h"
#include "desktop/SimInput.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimWindowPicture.h"
#include "ui/LYKeyEventCode.h"
#include "ui/QYElidedText.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYScreenMapping.h"
#include "ui/QYWindowPlacement.h"
#include "ui/QYX11Window.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <array>

namespace {

constexpr double kMenuBarHeight = 25;
// What is playing takes at most this share of the menu bar, so that the
// application's name and the keyboard note keep theirs however long a title.
constexpr double kNowPlayingShare = 1.0 / 3;
// The frontmost application's name takes at most this share, for the same
// reason, however long a name.
constexpr double kNameShare = 1.0 / 3;
// A Dock icon's name bubble is at most this share of its display wide, with
// this much room around the name.
constexpr double kBubbleShare = 1.0 / 3;
const QSizeF kBubblePadding(20, 10);

qint64 buttonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    default:
        return 2;
    }
}

QFont pixelFont(int pixels, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont bubbleFont() {
    return pixelFont(13);
}

// Only the part in area: a desktop lies under everything that changes.
void paintDesktop(QPainter &painter, const SimWorldState::Display &display, qsizetype index,
                  const QRectF &area) {
    static const std::array<std::pair<QColor, QColor>, 3> wallpapers{{
        {QColor(0x1D, 0x3B, 0x6E), QColor(0x6A, 0x9B, 0xD8)},
        {QColor(0x3B, 0x1F, 0x5C), QColor(0xC0, 0x7A, 0xB8)},
        {QColor(0x1F, 0x4D, 0x3A), QColor(0x8C, 0xC0, 0x8A)},
    }};
    const QRectF shown = display.frame & area;
    if (shown.isEmpty())
        return;
    const auto &[top, bottom] = wallpapers[size_t(index) % wallpapers.size()];
    QLinearGradient gradient(display.frame.topLeft(), display.frame.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(shown, gradient);
    const QRectF label = display.frame.adjusted(12, display.frame.height() - 40, -12, -8);
    if (!label.intersects(area))
        return;
    painter.setPen(QColor(255, 255, 255, 110));
    const QFont font = pixelFont(12);
    painter.setFont(font);
    const QString size =
        QStringLiteral(" · %1 × %2（模拟）")
            .arg(QString::number(display.frame.width()), QString::number(display.frame.height()));
    const double room = label.width() - QFontMetricsF(font).horizontalAdvance(size);
    painter.drawText(label, Qt::AlignRight | Qt::AlignBottom,
                     QYElidedName(QFontMetricsF(font), display.name, room) + size);
}

QRectF menuBar(const SimWorldState::Display &display) {
    return QRectF(display.frame.topLeft(), QSizeF(display.frame.width(), kMenuBarHeight));
}

// What is playing, cut short to its share of a menu bar that wide. The title
// and artist are the player's: one line each, kept to themselves.
QString nowPlaying(const SimWorldState::Player &player, const QFont &font, double barWidth) {
    const double share = barWidth * kNowPlayingShare;
    return QYElidedText(QFontMetricsF(font),
                        QStringLiteral("%1 %2 — %3")
                            .arg(player.playing ? QStringLiteral("♪") : QStringLiteral("❚❚"),
                                 QYIsolatedName(player.title, share), QYIsolatedName(player.artist, share)),
                        share);
}

// The frontmost application's name, cut short to room.
QString frontName(const SimWorldState &state, const QFont &font, double room) {
    const SimWorldState::Application *front = state.frontmost();
    if (!front)
        return QStringLiteral("访达");
    return QYElidedName(QFontMetricsF(font), front->name, room);
}

// The menu bar: the frontmost application's name, the display's current
// Space among its Spaces, and on the main display what is playing and the
// note between them. The name keeps clear of the text at the right.
void paintMenuBar(QPainter &painter, const SimWorldState &state, const SimWorldState::Display &display,
                  const QString &note) {
    const QRectF bar = menuBar(display);
    painter.fillRect(bar, QColor(245, 245, 245, 215));
    painter.setPen(QColor(0x22, 0x22, 0x22));
    const QFont bold = pixelFont(13, true), plain = pixelFont(13);
    const qsizetype current = display.spaces.indexOf(display.currentSpace);
    QString status = QStringLiteral("桌面 %1 / %2").arg(current + 1).arg(display.spaces.size());
    if (display.main && state.player)
        status.prepend(nowPlaying(*state.player, plain, bar.width()) + QStringLiteral("    "));
    const double statusWidth = QFontMetricsF(plain).horizontalAdvance(status);
    const QString name = frontName(
        state, bold, std::clamp(bar.width() - (16 + 24 + statusWidth + 16), 0.0, bar.width() * kNameShare));
    painter.setFont(bold);
    painter.drawText(bar.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(plain);
    painter.drawText(bar.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, status);
    if (!display.main || note.isEmpty())
        return;
    const QRectF room =
        bar.adjusted(16 + QFontMetricsF(bold).horizontalAdvance(name) + 24, 0, -(16 + statusWidth + 24), 0);
    const QFont small = pixelFont(12);
    painter.setFont(small);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    painter.drawText(room, Qt::AlignCenter,
                     QFontMetricsF(small).elidedText(note, Qt::ElideRight, std::max(0.0, room.width())));
}

// The room for a name in a Dock icon's bubble: the Dock lies on the main
// display.
double bubbleRoom(const SimWorldState &state) {
    for (const SimWorldState::Display &display : state.displays)
        if (display.main)
            return std::max(0.0, display.frame.width() * kBubbleShare - kBubblePadding.width());
    return 0;
}

// The name bubble of the Dock icon under the pointer, and the name as shown.
std::optional<std::pair<QRectF, QString>> dockBubble(const SimWorldState &state) {
    const SimDock::Item *hovered = state.dockOrientation ? state.hoveredDockItem() : nullptr;
    if (!hovered)
        return std::nullopt;
    const double room = bubbleRoom(state);
    const QString name = QYElidedName(QFontMetricsF(bubbleFont()), hovered->name, room);
    const QSizeF text = QFontMetricsF(bubbleFont()).size(Qt::TextSingleLine, name) + kBubblePadding;
    QRectF bubble(QPointF(), text);
    switch (*state.dockOrientation) {
    case SimDockOrientation::Bottom:
        bubble.moveCenter(
            QPointF(hovered->frame.center().x(), state.dockFrame.top() - 10 - text.height() / 2));
        break;
    case SimDockOrientation::Left:
        bubble.moveCenter(
            QPointF(state.dockFrame.right() + 10 + text.width() / 2, hovered->frame.center().y()));
        break;
    case SimDockOrientation::Right:
        bubble.moveCenter(
            QPointF(state.dockFrame.left() - 10 - text.width() / 2, hovered->frame.center().y()));
        break;
    }
    return std::pair(bubble, name);
}

// The Dock with its bubble, its outline's pen included.
QRectF dockArea(const SimWorldState &state) {
    if (!state.dockOrientation)
        return {};
    QRectF area = state.dockFrame.adjusted(-2, -2, 2, 2);
    if (const auto bubble = dockBubble(state))
        area |= bubble->first.adjusted(-1, -1, 1, 1);
    return area;
}

void paintDock(QPainter &painter, const SimWorldState &state) {
    if (!state.dockOrientation)
        return;
    painter.setPen(QColor(255, 255, 255, 120));
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRoundedRect(state.dockFrame, 16, 16);
    const bool bottom = *state.dockOrientation == SimDockOrientation::Bottom;
    for (const SimDock::Item &item : state.dockItems) {
        painter.drawImage(item.frame, item.icon());
        if (!item.running)
            continue;
        const QPointF dot =
            bottom ? QPointF(item.frame.center().x(), item.frame.bottom() + 5)
                   : QPointF(*state.dockOrientation == SimDockOrientation::Left ? item.frame.left() - 5
                                                                                : item.frame.right() + 5,
                             item.frame.center().y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.drawEllipse(dot, 2, 2);
    }
    const auto bubble = dockBubble(state);
    if (!bubble)
        return;
    painter.setFont(bubbleFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 220));
    painter.drawRoundedRect(bubble->first, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(bubble->first, Qt::AlignCenter, bubble->second);
}

// What the viewer draws of a window: the other applications' windows and
// the program's shades; the program's other windows are real ones, and the
// desktop's own (below the normal level) are the display's picture.
bool drawn(const SimWorldState::Window &window) {
    return window.onScreen && window.level >= 0 && (!window.own || window.shade.isValid());
}

// A window's frame with its antialiased edge.
QRectF paintedFrame(const SimWorldState::Window &window) {
    return window.frame.adjusted(-1, -1, 1, 1);
}

void paintWindows(QPainter &painter, const SimWorldState &state, bool aboveDock, const QRectF &area) {
    for (auto it = state.windows.crbegin(); it != state.windows.crend(); ++it) {
        if (!drawn(*it) || (it->level >= LYDockWindowLevel) != aboveDock ||
            !paintedFrame(*it).intersects(area))
            continue;
        painter.setOpacity(it->alpha);
        if (it->shade.isValid())
            painter.fillRect(it->frame, it->shade);
        else
            SimPaintWindow(painter,
                           {.color = it->color,
                            .title = it->title,
                            .size = it->frame.size(),
                            .key = it->focused,
                            .paneRow = it->paneRow},
                           it->frame);
        painter.setOpacity(1);
    }
}

void paintLock(QPainter &painter, const SimWorldState &state, const QList<bool> &seen) {
    if (!state.screenLocked || state.displays.isEmpty())
        return;
    for (qsizetype i = 0; i < state.displays.size(); ++i)
        if (seen[i])
            painter.fillRect(state.displays[i].frame, QColor(0, 0, 0, 200));
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(state.displays.front().frame, Qt::AlignCenter, QStringLiteral("屏幕已锁定"));
}

// The pixels that a frame fills whole.
QRect wholePixels(const QRectF &frame) {
    return QRect(QPoint(int(std::ceil(frame.left())), int(std::ceil(frame.top()))),
                 QPoint(int(std::floor(frame.right())) - 1, int(std::floor(frame.bottom())) - 1));
}

// Which displays show in area: those that lie in it and that the displays
// after them, drawn over them, do not cover whole. A display covered whole is
// not seen at all, not even its menu bar, and costs nothing however many lie
// on top of each other.
QList<bool> seenIn(const QList<SimWorldState::Display> &displays, const QRectF &area) {
    QList<bool> seen(displays.size(), false);
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QRectF frame = displays[i].frame;
        if (!frame.intersects(area))
            continue;
        QRegion uncovered(frame.toAlignedRect());
        for (qsizetype later = i + 1; later < displays.size() && !uncovered.isEmpty(); ++later)
            if (displays[later].frame.intersects(frame))
                uncovered -= wholePixels(displays[later].frame);
        seen[i] = !uncovered.isEmpty();
    }
    return seen;
}

// An arrow with its tip at the pointer: the simulated pointer, which a script
// moves while the real one may be elsewhere.
void paintPointer(QPainter &painter, const QPointF &tip) {
    static const std::array<QPointF, 7> arrow{QPointF(0, 0),      QPointF(0, 17),    QPointF(4.5, 13),
                                              QPointF(7.5, 19.5), QPointF(10, 18.5), QPointF(7, 12.5),
                                              QPointF(12.5, 12.5)};
    QPolygonF polygon;
    for (const QPointF &point : arrow)
        polygon << tip + point;
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::black);
    painter.drawPolygon(polygon);
}

// Nothing for a pointer off the desktop.
QRectF pointerArea(const std::optional<QPointF> &tip) {
    return tip ? QRectF(*tip - QPointF(2, 2), QSizeF(16, 24)) : QRectF();
}

QRectF everything(const SimWorldState &state) {
    QRectF all;
    for (const SimWorldState::Display &display : state.displays)
        all |= display.frame;
    return all;
}

QWidget *topLevelOf(const QWindow *window) {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

bool isPanel(const QWindow *window) {
    const QWidget *widget = topLevelOf(window);
    return widget && QYIsPanelWindow(widget);
}

// A panel of the program that takes the keyboard (the window switcher's, the
// app bar's preview).
bool isKeyPanel(const QWindow *window) {
    const QWidget *widget = topLevelOf(window);
    return widget && QYIsPanelWindow(widget) && !widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// Ctrl+Alt+Shift+Esc: the keyboard back to the window manager.
bool givesKeyboardBack(const QEvent *event) {
    const auto *key = static_cast<const QKeyEvent *>(event);
    constexpr Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    return key->key() == Qt::Key_Escape && (key->modifiers() & chord) == chord;
}

const QString kKeys = QStringLiteral("⌘ = Ctrl  ⌃ = Super  ⌥ = Alt  ⇧ = Shift");

} // namespace

SimDesktopViewer::SimDesktopViewer(SimInput &input) : input_(input) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_PaintOnScreen);
    // The program's own windows keep the keyboard at start; a click gives it
    // to the viewer.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    showHolding();
    // Qt's word on the focus, for platforms where the server says nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { followFocus(); });
}

SimDesktopViewer::~SimDesktopViewer() {
    leaving_ = true;
    letKeyboardGo();
    QYSetScreenOffset(QPoint());
}

void SimDesktopViewer::follow(const SimWorldState &state) {
    if (state == state_)
        return;
    const bool displaysChanged = state.displays != state_.displays;
    const QRegion changed = changedArea(state_, state);
    state_ = state;
    if (displaysChanged)
        fitDisplays();
    update(changed.translated(-worldOrigin()));
}

QRegion SimDesktopViewer::changedArea(const SimWorldState &from, const SimWorldState &to) {
    const auto rect = [](const QRectF &area) { return area.toAlignedRect(); };
    if (from.screenLocked != to.screenLocked || (to.screenLocked && from.displays != to.displays))
        return QRegion(rect(everything(from))) + rect(everything(to));
    // A display is drawn by its place in the list (its wallpaper), its frame
    // and what its menu bar says: one that changed in any way repaints where
    // it was and where it is.
    QRegion changed;
    for (qsizetype i = 0; i < std::max(from.displays.size(), to.displays.size()); ++i)
        if (from.displays.value(i) != to.displays.value(i))
            changed += QRegion(rect(from.displays.value(i).frame)) + rect(to.displays.value(i).frame);
    // The windows drawn, and those in both states in their order: a window
    // that changed, came, went or moved in the order repaints where it was
    // and where it is.
    std::map<quint32, const SimWorldState::Window *> before, after;
    for (const SimWorldState::Window &window : from.windows)
        if (drawn(window))
            before[window.number] = &window;
    for (const SimWorldState::Window &window : to.windows)
        if (drawn(window))
            after[window.number] = &window;
    for (const auto &[number, window] : after)
        if (auto was = before.find(number); was == before.end() || *was->second != *window)
            changed += rect(paintedFrame(*window));
    for (const auto &[number, window] : before)
        if (auto now = after.find(number); now == after.end() || *now->second != *window)
            changed += rect(paintedFrame(*window));
    QList<const SimWorldState::Window *> oldOrder, newOrder;
    for (const SimWorldState::Window &window : from.windows)
        if (after.count(window.number) && before.count(window.number))
            oldOrder << &window;
    for (const SimWorldState::Window &window : to.windows)
        if (after.count(window.number) && before.count(window.number))
            newOrder << &window;
    for (qsizetype i = 0; i < newOrder.size(); ++i)
        if (newOrder[i]->number != oldOrder[i]->number)
            changed += rect(paintedFrame(*newOrder[i]));
    if (from.dockOrientation != to.dockOrientation || from.dockFrame != to.dockFrame ||
        from.dockItems != to.dockItems || dockBubble(from) != dockBubble(to))
        changed += QRegion(rect(dockArea(from))) + rect(dockArea(to));
    if (from.pointer != to.pointer)
        changed += QRegion(rect(pointerArea(from.pointer))) + rect(pointerArea(to.pointer));
    if (from.applications != to.applications || from.player != to.player)
        for (const SimWorldState::Display &display : to.displays)
            changed += rect(menuBar(display));
    return changed;
}

// Every display, the union of them from the top left of the screen's work
// area (of the screen's origin without a real screen). That sets the one
// offset from simulated to screen coordinates, which the program's windows
// and the pointer follow too.
void SimDesktopViewer::fitDisplays() {
    QList<QRectF> frames;
    for (const SimWorldState::Display &display : state_.displays)
        frames << display.frame;
    const std::optional<QRect> area = QYAvailableScreenArea();
    QYSetScreenOffset(QYScreenOffsetFor(area ? area->topLeft() : QPoint(), frames));
    const QRect covered = QYScreenFrame(everything(state_)).toAlignedRect();
    setGeometry(QRect(covered.topLeft(), covered.size().expandedTo(QSize(1, 1))));
}

QPoint SimDesktopViewer::worldOrigin() const {
    return geometry().topLeft() - QYScreenOffset();
}

void SimDesktopViewer::paintWorld(QPainter &painter, const SimWorldState &state, const QString &keyboardNote,
                                  const std::optional<QRectF> &area) {
    const QRectF shown = area.value_or(everything(state));
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<bool> seen = seenIn(state.displays, shown);
    for (qsizetype i = 0; i < state.displays.size(); ++i)
        if (seen[i])
            paintDesktop(painter, state.displays[i], i, shown);
    paintWindows(painter, state, false, shown);
    if (dockArea(state).intersects(shown))
        paintDock(painter, state);
    paintWindows(painter, state, true, shown);
    for (qsizetype i = 0; i < state.displays.size(); ++i)
        if (seen[i] && menuBar(state.displays[i]).intersects(shown))
            paintMenuBar(painter, state, state.displays[i], keyboardNote);
    paintLock(painter, state, seen);
    if (pointerArea(state.pointer).intersects(shown))
        paintPointer(painter, *state.pointer);
}

// Each strip is drawn into a picture of its own size, one picture for the
// strips of an area: a strip far from the screen's origin costs what one near
// it does.
void SimDesktopViewer::paintStrips(const SimWorldState &state, const QString &keyboardNote,
                                   const QPoint &origin, qreal ratio, const QRegion &region,
                                   const std::function<void(const QImage &, const QPoint &)> &put) {
    for (const QRect &area : region) {
        const QRect rect =
            QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect();
        const int rows =
            int(std::clamp<qsizetype>(kStripBytes / (qsizetype(rect.width()) * 4), 1, rect.height()));
        QImage canvas(rect.width(), rows, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            const QRect strip(rect.left(), top, rect.width(), std::min(rows, rect.bottom() + 1 - top));
            const QRectF shown(QPointF(strip.topLeft()) / ratio, QSizeF(strip.size()) / ratio);
            QPainter painter(&canvas);
            painter.setClipRect(QRectF(QPointF(), shown.size()));
            painter.fillRect(QRectF(QPointF(), shown.size()), Qt::black);
            painter.translate(-(shown.topLeft() + origin));
            paintWorld(painter, state, keyboardNote, shown.translated(origin));
            painter.end();
            put(QImage(canvas.constBits(), strip.width(), strip.height(), canvas.bytesPerLine(),
                       QImage::Format_RGB32),
                strip.topLeft());
        }
    }
}

// Straight to the window, strip by strip: a backing store of the viewer's
// size would hold as much as every other window of the program together.
// Only what lies on the screen is drawn, however far the displays reach; what
// the window manager or another window uncovers, or a larger screen brings
// into view, comes back as a paint.
void SimDesktopViewer::paintEvent(QPaintEvent *event) {
    // A window manager may have moved the viewer: each pixel shows the world
    // where the screen shows it.
    const QRect onScreen = screen()->virtualGeometry().translated(-geometry().topLeft());
    paintStrips(state_, keyboardNote(), worldOrigin(), devicePixelRatio(), event->region() & onScreen,
                [this](const QImage &strip, const QPoint &at) { QYX11PutImage(windowHandle(), strip, at); });
}

QString SimDesktopViewer::keyboardNote() const {
    return shownHolding_ ? kKeys + QStringLiteral(" · Ctrl+Alt+Shift+Esc 交还键盘")
                         : kKeys + QStringLiteral(" · 点按模拟桌面以接管键盘");
}

void SimDesktopViewer::mouseMoveEvent(QMouseEvent *event) {
    input_.move(QYSimulatedPoint(event->globalPosition()));
}

// The press that gives the viewer the focus gives the simulated desktop the
// keyboard, and the grab goes with it at once, as a virtual-machine viewer
// takes it: the window manager moves the focus before the press reaches the
// program, and a key that came before the program heard of the focus would
// go to the window manager.
void SimDesktopViewer::mousePressEvent(QMouseEvent *event) {
    givenBack_ = false;
    holdKeyboard(windowHandle());
    input_.press(QYSimulatedPoint(event->globalPosition()), buttonNumber(event->button()));
}

void SimDesktopViewer::mouseReleaseEvent(QMouseEvent *event) {
    input_.release(QYSimulatedPoint(event->globalPosition()), buttonNumber(event->button()));
}

// The program quits by closing every window, and a window that refused would
// stop it: closing is allowed.
void SimDesktopViewer::closeEvent(QCloseEvent *event) {
    closed_ = true;
    letKeyboardGo();
    event->accept();
}

// The program's window shortcuts watch every key of the application; keys
// typed into the viewer belong to the simulated desktop, so the viewer's
// filter goes in last, which Qt asks first.
bool SimDesktopViewer::event(QEvent *event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::WindowActivate) {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }
    return QWidget::event(event);
}

// The keyboard is held while the viewer has the focus, and while a panel of
// the program opened over the desktop has it after the viewer. The server's
// focus decides: Qt tells of each change as it reads it, often well after
// the server made it, and of several at once after a busy moment. The grab
// is kept while the focus is on no window, as between a panel going and the
// window manager focusing the viewer again, and while a menu of the program
// is open, which holds the keyboard for the program until it closes and lets
// go of every grab of the program; the end of its grab comes here again. A
// modifier let go while the keyboard was elsewhere (with another program, or
// on its way from one window to the next) is up on the server.
void SimDesktopViewer::followFocus() {
    if (!leaving_)
        input_.releaseModifiersNotHeld(LYEventFlagsForModifiers(QGuiApplication::queryKeyboardModifiers()));
    if (QApplication::activePopupWidget())
        return;
    const QYX11Focus focus = QYX11InputFocus();
    if (givenBack_ || closed_ || leaving_ || focus.elsewhere ||
        (focus.window && focus.window != windowHandle() && !isPanel(focus.window)))
        letKeyboardGo();
    else if (focus.window == windowHandle() || wanted_)
        holdKeyboard(focus.window ? focus.window : windowHandle());
}

void SimDesktopViewer::holdKeyboard(QWindow *grabWindow) {
    wanted_ = true;
    grab_.take(grabWindow);
    showHolding();
}

void SimDesktopViewer::letKeyboardGo() {
    wanted_ = false;
    grab_.release();
    showHolding();
}

// The title and the main display's menu bar say whether the keyboard is
// held, as the server has it: a grab refused is not held.
void SimDesktopViewer::showHolding() {
    const bool holding = grab_.held();
    if (holding == shownHolding_ && !windowTitle().isEmpty())
        return;
    shownHolding_ = holding;
    setWindowTitle(holding ? QStringLiteral("模拟桌面 — 键盘在模拟桌面中 · Ctrl+Alt+Shift+Esc 交还键盘")
                           : QStringLiteral("模拟桌面 — 点按以让模拟桌面接管键盘"));
    for (const SimWorldState::Display &display : state_.displays)
        if (display.main)
            update(menuBar(display).toAlignedRect().translated(-worldOrigin()));
}

// Qt hands a key event to the window that has the focus, which passes it to
// its focus widget and on up to the parents: the window sees each event
// once, and only there is one event told from the next (Qt makes each on
// the stack, often where the last one was).
bool SimDesktopViewer::eventFilter(QObject *watched, QEvent *event) {
    // On the application, this sees every event: the type is the cheap test.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    if (grab_.held() && type == QEvent::KeyPress && givesKeyboardBack(event)) {
        givenBack_ = true;
        followFocus();
        return true;
    }
    if (window == windowHandle())
        return keyToDesktop(event);
    if (isKeyPanel(window))
        return keyFromPanel(event);
    keyElsewhere(event);
    return false;
}

// Every key typed into the viewer belongs to the simulated desktop; a
// shortcut override is taken too, so that no shortcut of the program runs.
bool SimDesktopViewer::keyToDesktop(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (const std::optional<InputEvent> key = LYInputEventForKey(static_cast<QKeyEvent *>(event)))
        input_.typed(*key);
    return true;
}

// A press is offered as a shortcut override first, the moment of the
// program's own shortcuts, which the event stream goes before; the decision
// holds for the press that follows.
bool SimDesktopViewer::keyFromPanel(QEvent *event) {
    if (event->type() == QEvent::KeyPress && pass_)
        return !std::exchange(pass_, std::nullopt).value();
    const std::optional<InputEvent> input = LYInputEventForKey(static_cast<QKeyEvent *>(event));
    const bool delivered = !input || input_.typedIntoPanel(*input);
    if (event->type() == QEvent::ShortcutOverride) {
        pass_ = delivered;
        if (!delivered)
            event->accept();
    }
    return !delivered;
}

// The program's other windows keep their keys, but the modifiers are the
// session's: one the simulated desktop holds goes up with the real key, in
// whichever window of the program it went up.
void SimDesktopViewer::keyElsewhere(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride)
        return;
    if (const std::optional<InputEvent> key = LYInputEventForKey(static_cast<QKeyEvent *>(event)))
        input_.releaseModifiersNotHeld(key->flags);
}
