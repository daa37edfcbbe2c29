#pragma once

#include <QObject>

// The wheel rule of every page: a control that holds a setting (a pop-up, a
// spin box, a slider) takes the wheel only while it has the focus, which a
// click or the Tab key gives it and the wheel never does. Over any other such
// control the wheel scrolls what holds it, so scrolling a page past its
// controls leaves their settings alone. Scroll bars and lists take the wheel
// as ever. Lives on the application from construction on; main thread only.
class QYWheelNeedsFocus : public QObject {
  public:
    QYWheelNeedsFocus();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
