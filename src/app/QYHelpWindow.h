#pragma once

#include <QWidget>
#include <functional>

// The quick-start window "快速上手": a six-step guide to the main features.
// Made once and only hidden afterwards, so it reopens where the user left it.
// Main thread only.
class QYHelpWindow : public QWidget {
    Q_OBJECT
  public:
    QYHelpWindow();

    // The guide, set in full as one text.
    static QString guideText();

    // Brings the application and this window to the front with keyboard focus.
    void present();
    // "开始使用" or Escape: hides the window, then onClose.
    void closeHelp();

    // Shows the workspace window's current page again.
    std::function<void()> onClose;

  protected:
    // Escape anywhere in the window acts as "开始使用" at once.
    void keyPressEvent(QKeyEvent *event) override;
};
