#pragma once

#include <QWidget>

class QYLabel;

// How a cell's contents should look against its row: emphasized is the
// accent-coloured selection of a focused table.
enum class QYBackgroundStyle { Normal = 0, Emphasized = 1 };

// A table cell that recolours its text fields (its direct QYLabel children)
// for the row's selection: all of them in the alternate selected control
// text colour when emphasized; otherwise its own text field in the label
// colour and every other one in the secondary label colour.
class QYTableCellView : public QWidget {
    Q_OBJECT
  public:
    explicit QYTableCellView(QWidget *parent = nullptr);

    QYLabel *textField() const { return textField_; }
    void setTextField(QYLabel *label) { textField_ = label; }
    QYBackgroundStyle backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(QYBackgroundStyle style);

  private:
    QYLabel *textField_ = nullptr;
    QYBackgroundStyle backgroundStyle_ = QYBackgroundStyle::Normal;
};
