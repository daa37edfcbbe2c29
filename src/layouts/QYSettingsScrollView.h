#pragma once

#include <QScrollArea>

// The scroll view of the settings pages: vertical scrolling only, no frame
// and no background. Its document view always spans the visible width, so
// the pages centre in a wide window and never scroll sideways.
class QYSettingsScrollView : public QScrollArea {
    Q_OBJECT
  public:
    explicit QYSettingsScrollView(QWidget *parent = nullptr);

  protected:
    // The viewport changes width when the window resizes and when the
    // vertical scroller appears or goes.
    bool viewportEvent(QEvent *event) override;

  private:
    void fitDocumentWidth();
};
