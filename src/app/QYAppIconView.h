#pragma once

#include <QWidget>

// The application's icon as the program draws it: the status item's mark in
// white on an accent tile, scaled to the view's height (36 points is the
// sidebar's size).
class QYAppIconView : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent *event) override;
};
