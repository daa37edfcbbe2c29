#pragma once

#include <QSize>
#include <QWidget>

// The document of the settings scroll view: holds one content view of a fixed
// size, centred horizontally at a fixed distance below its top edge.
class QYSettingsDocumentView : public QWidget {
    Q_OBJECT
  public:
    // Takes content as its child.
    QYSettingsDocumentView(QWidget *content, QSize contentSize, int top, QWidget *parent = nullptr);

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    QWidget *content_;
    QSize contentSize_;
    int top_;
};
