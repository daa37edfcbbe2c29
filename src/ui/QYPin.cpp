#include "ui/QYPin.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <vector>

namespace {

// Resolves one axis: start distance, end distance and length against the
// parent's extent. Returns the new (position, length).
std::pair<int, int> axis(std::optional<double> start, std::optional<double> end, std::optional<double> length,
                         int extent, int currentPosition, int currentLength) {
    double position = currentPosition, size = currentLength;
    if (start && length) {
        position = *start;
        size = *length;
    } else if (start && end) {
        position = *start;
        size = extent - *start - *end;
    } else if (end && length) {
        size = *length;
        position = extent - *end - size;
    } else if (start) {
        position = *start;
    } else if (end) {
        position = extent - *end - size;
    } else if (length) {
        size = *length;
    }
    return {int(std::lround(position)), std::max(0, int(std::lround(size)))};
}

// One per parent, a child object of it: re-applies the anchors of its pinned
// views whenever the parent changes size. Views that died or moved to another
// parent are dropped.
class QYPinKeeper : public QObject {
  public:
    explicit QYPinKeeper(QWidget *parent) : QObject(parent), parent_(parent) {
        setObjectName(QStringLiteral("QYPinKeeper"));
        parent->installEventFilter(this);
    }

    static QYPinKeeper *of(QWidget *parent) {
        auto *keeper =
            parent->findChild<QYPinKeeper *>(QStringLiteral("QYPinKeeper"), Qt::FindDirectChildrenOnly);
        return keeper ? keeper : new QYPinKeeper(parent);
    }

    // Pins of views that died go too: a panel that rebuilds its rows without
    // changing size would otherwise keep one per row it ever had.
    void pin(QWidget *view, const QYAnchor &anchor) {
        std::erase_if(pins_, [view](const Pin &pin) { return !pin.view || pin.view == view; });
        pins_.push_back({view, anchor});
        apply(pins_.back());
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) {
            std::erase_if(
                pins_, [this](const Pin &pin) { return !pin.view || pin.view->parentWidget() != parent_; });
            for (const Pin &pin : pins_)
                apply(pin);
        }
        return false;
    }

  private:
    struct Pin {
        QPointer<QWidget> view;
        QYAnchor anchor;
    };

    void apply(const Pin &pin) const {
        const QRect current = pin.view->geometry();
        const auto [x, width] = axis(pin.anchor.left, pin.anchor.right, pin.anchor.width, parent_->width(),
                                     current.x(), current.width());
        const auto [y, height] = axis(pin.anchor.top, pin.anchor.bottom, pin.anchor.height, parent_->height(),
                                      current.y(), current.height());
        pin.view->setGeometry(x, y, width, height);
    }

    QWidget *parent_;
    std::vector<Pin> pins_;
};

// Two of an axis's three values give both its position and its length.
bool decidesFrame(std::optional<double> start, std::optional<double> end, std::optional<double> length) {
    return int(start.has_value()) + int(end.has_value()) + int(length.has_value()) >= 2;
}

} // namespace

void QYPin(QWidget *view, QWidget *parent, const QYAnchor &anchor) {
    if (view->parentWidget() != parent) {
        // Reparenting hides a widget; a subview shows unless it was hidden on purpose.
        const bool hidden = view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->isHidden();
        view->setParent(parent);
        // A view shown before it has a size is first sized to its content,
        // which lays out its text. When the anchor decides the whole frame
        // that is wasted work, so the view is placed before it shows.
        if (decidesFrame(anchor.left, anchor.right, anchor.width) &&
            decidesFrame(anchor.top, anchor.bottom, anchor.height)) {
            QYPinKeeper::of(parent)->pin(view, anchor);
            view->setVisible(!hidden);
            return;
        }
        view->setVisible(!hidden);
    }
    QYPinKeeper::of(parent)->pin(view, anchor);
}

void QYPlace(QWidget *view, QWidget *parent, double x, double y, double width, double height) {
    QYPin(view, parent, {.left = x, .top = y, .width = width, .height = height});
}

void QYStretch(QWidget *view, QWidget *parent, double left, double top, double right, double bottom) {
    QYPin(view, parent, {.left = left, .top = top, .right = right, .bottom = bottom});
}
