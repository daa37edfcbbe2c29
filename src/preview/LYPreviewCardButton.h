#pragma once

#include <QAbstractButton>
#include <QString>

// The transparent button over one window card: it draws nothing (the cards
// view draws the card), carries the card's item index as its tag and speaks
// for the card to screen readers, with the accessibility value "已选择" on the
// selected card.
class LYPreviewCardButton : public QAbstractButton {
    Q_OBJECT
  public:
    LYPreviewCardButton(qint64 tag, QWidget *parent);

    qint64 tag() const { return tag_; }
    const QString &accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(const QString &value) { accessibilityValue_ = value; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    const qint64 tag_;
    QString accessibilityValue_;
};
