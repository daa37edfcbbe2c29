#pragma once

#include "ui/QYTableCellView.h"

#include <QWidget>

// A table row that draws its own selection: a rounded band over the part of
// the row the table shows, in the accent colour while the row is emphasized
// (its table is the key window's first responder) and in the unemphasized
// selection colour otherwise. The table that holds the row sets both states;
// the row passes the resulting background style on to its cell views.
class QYProfileRowView : public QWidget {
    Q_OBJECT
  public:
    explicit QYProfileRowView(QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool emphasized);
    // Emphasized while selected in an emphasized row, else normal.
    QYBackgroundStyle interiorBackgroundStyle() const;

    void drawSelectionInRect(QPainter &painter, const QRect &dirtyRect) const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void stateChanged();

    bool selected_ = false;
    bool emphasized_ = false;
};
