#include "preview/LYPreviewCardsView.h"

#include "base/Dispatch.h"
#include "preview/LYPreviewCardPainter.h"
#include "preview/LYPreviewOwner.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

// Wheel steps smaller than this are the tail of a flick, not a step.
constexpr double smallestScrollStep = 0.8;
// One action per step: the wheel and a flick send bursts of events.
constexpr double scrollInterval = 0.1;

} // namespace

LYPreviewCardsView::LYPreviewCardsView(const QRect &frame, QWidget *parent) : QWidget(parent) {
    setGeometry(frame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

LYPreviewOwner *LYPreviewCardsView::owner() const {
    return ownerAlive_.expired() ? nullptr : owner_;
}

void LYPreviewCardsView::setOwner(LYPreviewOwner *owner) {
    owner_ = owner;
    ownerAlive_ = owner ? owner->lifetime() : std::weak_ptr<const int>();
}

qint64 LYPreviewCardsView::indexAt(const QPointF &point) const {
    for (qsizetype i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(point))
            return i;
    return NotFound;
}

void LYPreviewCardsView::mouseMoveEvent(QMouseEvent *event) {
    LYPreviewOwner *current = owner();
    const qint64 index = indexAt(event->position());
    if (!current || index == NotFound)
        return;
    // Moving within the selected card selects it once; coming back to it after
    // the keys moved the selection away selects it again.
    if (index == hoveredIndex_ && index == current->selected())
        return;
    hoveredIndex_ = index;
    current->select(index, true);
}

void LYPreviewCardsView::leaveEvent(QEvent *) {
    hoveredIndex_ = NotFound;
}

// An owner may rebuild its content, this view included, from inside any call:
// after calling out, nothing here touches the view again, and the owner is
// used again only while it lives.
void LYPreviewCardsView::mousePressEvent(QMouseEvent *event) {
    LYPreviewOwner *current = owner();
    if (!current)
        return;
    const std::weak_ptr<const int> alive = ownerAlive_;
    const qint64 index = indexAt(event->position());
    QString input;
    switch (event->button()) {
    case Qt::LeftButton:
        if (index == NotFound)
            return;
        current->select(index, false);
        if (!alive.expired())
            current->commit();
        return;
    case Qt::RightButton:
        input = QStringLiteral("right");
        break;
    case Qt::MiddleButton:
        input = QStringLiteral("middle");
        break;
    default: // the back, forward and further buttons have no meaning here
        return;
    }
    if (index != NotFound)
        current->select(index, false);
    if (!alive.expired())
        current->mouseAction(input);
}

void LYPreviewCardsView::scrollWheel(double deltaY) {
    LYPreviewOwner *current = owner();
    if (!current || !(std::abs(deltaY) >= smallestScrollStep))
        return;
    const double now = LYUptime();
    if (now - current->lastScroll() < scrollInterval)
        return;
    current->setLastScroll(now);
    current->mouseAction(deltaY > 0 ? QStringLiteral("scrollUp") : QStringLiteral("scrollDown"));
}

void LYPreviewCardsView::wheelEvent(QWheelEvent *event) {
    // A precise device reports points; a wheel reports eighths of a degree,
    // 120 to the notch, which is one line.
    const double deltaY =
        event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 : double(event->pixelDelta().y());
    scrollWheel(deltaY);
    event->accept();
}

void LYPreviewCardsView::swipeWithEvent(double deltaX, double deltaY) {
    LYPreviewOwner *current = owner();
    if (!current)
        return;
    if (std::abs(deltaX) > std::abs(deltaY))
        current->mouseAction(deltaX > 0 ? QStringLiteral("left") : QStringLiteral("rightSwipe"));
    else
        current->mouseAction(deltaY > 0 ? QStringLiteral("up") : QStringLiteral("down"));
}

bool LYPreviewCardsView::event(QEvent *event) {
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    const auto *gesture = static_cast<QNativeGestureEvent *>(event);
    if (gesture->gestureType() != Qt::SwipeNativeGesture)
        return QWidget::event(event);
    // The toolkit turns a swipe into an angle: 0 right, 90 up, 180 left, 270
    // down, from deltas where a swipe to the left is +1 across.
    const double angle = std::fmod(std::fmod(gesture->value(), 360) + 360, 360);
    const double radians = angle * M_PI / 180;
    swipeWithEvent(-std::round(std::cos(radians)), std::round(std::sin(radians)));
    return true;
}

void LYPreviewCardsView::changePageButton(qint64 step) {
    if (LYPreviewOwner *current = owner())
        current->changePreviewPage(step);
}

void LYPreviewCardsView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LYPreviewCardPainter cards(painter, owner(), *this);
    if (windowPickerStyle_) {
        rects_ = cards.drawWindowPicker(windowPickerLayout_, firstVisibleIndex_);
        return;
    }
    rects_ = cards.drawDockCards();
    if (showsFooter_)
        cards.drawFooter();
}
