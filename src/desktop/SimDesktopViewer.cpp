#include "desktop/SimDesktopViewer.h"

#include "base/Dispatch.h"
#include "desktop/SimInput.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindowPicture.h"
#include "ui/LYKeyEventCode.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <array>

namespace {

constexpr double kMenuBarHeight = 25;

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

void paintDesktop(QPainter &painter, const SimWorldState::Display &display, qsizetype index) {
    static const std::array<std::pair<QColor, QColor>, 3> wallpapers{{
        {QColor(0x1D, 0x3B, 0x6E), QColor(0x6A, 0x9B, 0xD8)},
        {QColor(0x3B, 0x1F, 0x5C), QColor(0xC0, 0x7A, 0xB8)},
        {QColor(0x1F, 0x4D, 0x3A), QColor(0x8C, 0xC0, 0x8A)},
    }};
    const auto &[top, bottom] = wallpapers[size_t(index) % wallpapers.size()];
    QLinearGradient gradient(display.frame.topLeft(), display.frame.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(display.frame, gradient);
    painter.setPen(QColor(255, 255, 255, 110));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(display.frame.adjusted(12, 0, -12, -8), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("%1 · %2 × %3（模拟）")
                         .arg(display.name, QString::number(display.frame.width()),
                              QString::number(display.frame.height())));
}

// The menu bar: the frontmost application's name, and the display's current
// Space among its Spaces.
void paintMenuBar(QPainter &painter, const SimWorldState &state, const SimWorldState::Display &display) {
    const QRectF bar(display.frame.topLeft(), QSizeF(display.frame.width(), kMenuBarHeight));
    painter.fillRect(bar, QColor(245, 245, 245, 215));
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x22, 0x22, 0x22));
    const SimWorldState::Application *front = state.frontmost();
    painter.drawText(bar.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     front ? front->name : QStringLiteral("Finder"));
    font.setBold(false);
    painter.setFont(font);
    const qsizetype current = display.spaces.indexOf(display.currentSpace);
    QString status = QStringLiteral("桌面 %1 / %2").arg(current + 1).arg(display.spaces.size());
    if (display.main && state.player)
        status.prepend(QStringLiteral("%1 %2 — %3    ")
                           .arg(state.player->playing ? QStringLiteral("♪") : QStringLiteral("❚❚"),
                                state.player->title, state.player->artist));
    painter.drawText(bar.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, status);
}

void paintDock(QPainter &painter, const SimWorldState &state) {
    if (!state.dockOrientation)
        return;
    painter.setPen(QColor(255, 255, 255, 120));
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRoundedRect(state.dockFrame, 16, 16);
    const bool bottom = *state.dockOrientation == SimDockOrientation::Bottom;
    for (const SimDock::Item &item : state.dockItems) {
        painter.drawImage(item.frame, SimApplication::tileIcon(item.color, item.name));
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
    // The name bubble of the icon under the pointer.
    const SimDock::Item *hovered = state.dockItemAt(state.pointer);
    if (!hovered)
        return;
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(false);
    painter.setFont(font);
    const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, hovered->name) + QSizeF(20, 10);
    QRectF bubble(QPointF(), text);
    if (bottom)
        bubble.moveCenter(
            QPointF(hovered->frame.center().x(), state.dockFrame.top() - 10 - text.height() / 2));
    else if (*state.dockOrientation == SimDockOrientation::Left)
        bubble.moveCenter(
            QPointF(state.dockFrame.right() + 10 + text.width() / 2, hovered->frame.center().y()));
    else
        bubble.moveCenter(
            QPointF(state.dockFrame.left() - 10 - text.width() / 2, hovered->frame.center().y()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 220));
    painter.drawRoundedRect(bubble, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(bubble, Qt::AlignCenter, hovered->name);
}

void paintWindows(QPainter &painter, const SimWorldState &state, bool aboveDock) {
    for (auto it = state.windows.crbegin(); it != state.windows.crend(); ++it) {
        if (!it->onScreen || it->own || (it->level >= LYDockWindowLevel) != aboveDock)
            continue;
        painter.setOpacity(it->alpha);
        SimPaintWindow(painter,
                       {.color = it->color, .title = it->title, .size = it->frame.size(), .key = it->focused},
                       it->frame);
        painter.setOpacity(1);
    }
}

void paintLock(QPainter &painter, const SimWorldState &state) {
    if (!state.screenLocked || state.displays.isEmpty())
        return;
    for (const SimWorldState::Display &display : state.displays)
        painter.fillRect(display.frame, QColor(0, 0, 0, 200));
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(state.displays.front().frame, Qt::AlignCenter, QStringLiteral("屏幕已锁定"));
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

// A panel of the program that takes the keyboard (the window switcher's)
// floats over the desktop as part of the session: its keys pass the session's
// event stream first, as they would on the Mac, so a modifier let go there
// still reaches the event tap.
bool inKeyPanel(QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && QYIsPanelWindow(widget->window()) &&
           !widget->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

} // namespace

SimDesktopViewer::SimDesktopViewer(SimInput &input) : input_(input) {
    setWindowTitle(QStringLiteral("模拟桌面"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The program's own windows keep the keyboard at start; a click gives it
    // to the viewer.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

SimDesktopViewer::~SimDesktopViewer() {
    leaving_ = true;
}

void SimDesktopViewer::follow(const SimWorldState &state) {
    if (state == state_)
        return;
    const bool displaysChanged = state.displays != state_.displays;
    state_ = state;
    if (displaysChanged)
        fitDisplays();
    update();
}

// The part of the displays right of and below the screen's origin; a display
// further left or up lies off the screen.
void SimDesktopViewer::fitDisplays() {
    QRectF covered(0, 0, 1, 1);
    for (const SimWorldState::Display &display : state_.displays)
        covered |= display.frame;
    setGeometry(QRect(0, 0, int(std::ceil(covered.right())), int(std::ceil(covered.bottom()))));
}

void SimDesktopViewer::paintWorld(QPainter &painter, const SimWorldState &state) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < state.displays.size(); ++i)
        paintDesktop(painter, state.displays[i], i);
    paintWindows(painter, state, false);
    paintDock(painter, state);
    paintWindows(painter, state, true);
    for (const SimWorldState::Display &display : state.displays)
        paintMenuBar(painter, state, display);
    paintLock(painter, state);
    paintPointer(painter, state.pointer);
}

void SimDesktopViewer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // A window manager may have moved the viewer: draw in global coordinates.
    painter.translate(-QPointF(mapToGlobal(QPoint(0, 0))));
    paintWorld(painter, state_);
}

void SimDesktopViewer::mouseMoveEvent(QMouseEvent *event) {
    input_.move(event->globalPosition());
}

void SimDesktopViewer::mousePressEvent(QMouseEvent *event) {
    input_.press(event->globalPosition(), buttonNumber(event->button()));
}

void SimDesktopViewer::mouseReleaseEvent(QMouseEvent *event) {
    input_.release(event->globalPosition(), buttonNumber(event->button()));
}

// The program quits by closing every window, and a window that refused would
// stop it: closing is allowed.
void SimDesktopViewer::closeEvent(QCloseEvent *event) {
    closed_ = true;
    event->accept();
}

// Hiding every window of the program (its Hide command) leaves the screen.
void SimDesktopViewer::hideEvent(QHideEvent *) {
    if (leaving_ || closed_)
        return;
    LYMainAsync([viewer = QPointer<SimDesktopViewer>(this)] {
        if (viewer && !viewer->leaving_ && !viewer->closed_)
            viewer->show();
    });
}

bool SimDesktopViewer::event(QEvent *event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::WindowActivate)
        takeKeyboard();
    return QWidget::event(event);
}

// The program's window shortcuts watch every key of the application; keys
// typed into the viewer belong to the simulated desktop, so the viewer's
// filter goes in last, which Qt asks first.
void SimDesktopViewer::takeKeyboard() {
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool SimDesktopViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched != this && !inKeyPanel(watched))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, so that no shortcut of the program runs; the press follows.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (const std::optional<InputEvent> key = LYInputEventForKey(static_cast<QKeyEvent *>(event)))
            input_.key(*key);
        return true;
    default:
        return false;
    }
}
