#pragma once

#include "ui/QYColor.h"

#include <QFont>
#include <QWidget>

// An image view showing one of our symbols at a point size, centred, in a
// tint that follows the palette. The description is its accessible name.
class QYSymbolView : public QWidget {
    Q_OBJECT
  public:
    QYSymbolView(const QString &symbolName, const QString &description, double pointSize,
                 QFont::Weight weight = QFont::Normal, QWidget *parent = nullptr);

    QString symbolName() const { return symbolName_; }
    void setSymbolName(const QString &name, const QString &description);
    QYColor tint() const { return tint_; }
    void setTint(const QYColor &tint);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString symbolName_;
    double pointSize_;
    QFont::Weight weight_;
    QYColor tint_ = QYColorRole::Label;
};
