#pragma once

#include "ui/QYColor.h"

#include <QLabel>

// A plain-text label whose colour is a system colour role (or a fixed colour)
// resolved against the current palette, so it follows light and dark. A
// single-line label truncates at the tail; a word-wrapping one wraps.
class QYLabel : public QLabel {
    Q_OBJECT
  public:
    explicit QYLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QYColor textColor() const { return textColor_; }
    void setTextColor(const QYColor &color);

  protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void applyTextColor();

    QYColor textColor_ = QYColorRole::Label;
    bool applying_ = false;
};
