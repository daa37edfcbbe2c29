#pragma once

#include "ui/QYColor.h"

#include <QLabel>

// A plain-text label whose colour is a system colour role (or a fixed colour)
// resolved against its palette whenever it paints, so it follows light and
// dark and the palette of the part of the window it sits in. A single-line
// label truncates at the tail; a word-wrapping one wraps.
class QYLabel : public QLabel {
    Q_OBJECT
  public:
    explicit QYLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QYColor textColor() const { return textColor_; }
    void setTextColor(const QYColor &color);
    // The colour the text is drawn in now.
    QColor resolvedTextColor() const { return textColor_.resolve(palette()); }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QYColor textColor_ = QYColorRole::Label;
};
