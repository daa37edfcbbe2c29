#pragma once

#include "ui/QYColor.h"

#include <QWidget>

// The rounded card pages group their controls on. Setting a property does not
// repaint by itself: callers set them before the card is first shown. A
// palette change (light or dark) repaints it, resolving its colours anew.
class QYSurface : public QWidget {
    Q_OBJECT
  public:
    explicit QYSurface(QWidget *parent = nullptr);
    QYSurface(const QRect &frame, QWidget *parent = nullptr);

    QYColor fillColor() const { return fillColor_; }
    void setFillColor(const QYColor &color) { fillColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    bool drawsBorder() const { return drawsBorder_; }
    void setDrawsBorder(bool draws) { drawsBorder_ = draws; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QYColor fillColor_ = QYColorRole::ControlBackground;
    double cornerRadius_ = 12;
    bool drawsBorder_ = true;
};
