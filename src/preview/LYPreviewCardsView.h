#pragma once

#include "preview/PreviewGeometry.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <limits>
#include <memory>

class LYPreviewOwner;

// The one view that shows window cards: the window switcher's paged picker
// grid and the Dock preview's rows of cards. It knows neither feature: it
// reads everything it shows from its owner and turns the pointer, the wheel
// and swipes into calls on it. It keeps the hit rect of every card, rewritten
// by every draw and every control build from the same geometry, so what is
// hit is what is drawn. Without an owner (or once the owner is gone) it
// ignores input and draws as for an empty list. Main thread only.
class LYPreviewCardsView : public QWidget {
    Q_OBJECT
  public:
    // hoveredIndex when the pointer is over no card.
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    explicit LYPreviewCardsView(const QRect &frame = QRect(), QWidget *parent = nullptr);

    // Held weakly: null once the owner is destroyed.
    LYPreviewOwner *owner() const;
    void setOwner(LYPreviewOwner *owner);

    // The hit rect of each item, by item index; the zero rect for an item
    // that is not on the picker page shown.
    const QList<QRectF> &rects() const { return rects_; }
    void setRects(QList<QRectF> rects) { rects_ = std::move(rects); }
    qint64 hoveredIndex() const { return hoveredIndex_; }
    // The Dock style's line under the cards; on after construction.
    bool showsFooter() const { return showsFooter_; }
    void setShowsFooter(bool shows) { showsFooter_ = shows; }
    bool windowPickerStyle() const { return windowPickerStyle_; }
    void setWindowPickerStyle(bool picker) { windowPickerStyle_ = picker; }
    const WindowPickerLayout &windowPickerLayout() const { return windowPickerLayout_; }
    void setWindowPickerLayout(const WindowPickerLayout &layout) { windowPickerLayout_ = layout; }
    // The item index of the first card on the picker page shown.
    qint64 firstVisibleIndex() const { return firstVisibleIndex_; }
    void setFirstVisibleIndex(qint64 index) { firstVisibleIndex_ = index; }

    // The first card, in index order, whose hit rect holds the point; NotFound
    // when none does.
    qint64 indexAt(const QPointF &point) const;

    // A wheel step of deltaY (lines, or points from a precise device; positive
    // rolls away from the user): steps below 0.8 and steps within 0.1 s of the
    // last accepted one are ignored; the rest report "scrollUp"/"scrollDown".
    void scrollWheel(double deltaY);
    // A swipe: the larger axis decides (a tie is vertical); a positive
    // horizontal delta reports "left", else "rightSwipe"; a positive vertical
    // one "up", else "down".
    void swipeWithEvent(double deltaX, double deltaY);
    // The page buttons: turns the picker page by step when the owner pages.
    void changePageButton(qint64 step);

  protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    LYPreviewOwner *owner_ = nullptr;
    std::weak_ptr<const int> ownerAlive_;
    QList<QRectF> rects_;
    qint64 hoveredIndex_ = NotFound;
    bool showsFooter_ = true;
    bool windowPickerStyle_ = false;
    WindowPickerLayout windowPickerLayout_;
    qint64 firstVisibleIndex_ = 0;
};
