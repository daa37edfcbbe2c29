#pragma once

#include "ui/LYNavigationCell.h"

#include <QPushButton>

// A sidebar button of the workspace window. Checked (on) marks the page that
// is showing and draws the pale accent pill behind image and title; its face
// is drawn by an LYNavigationCell.
class LYNavigationButton : public QPushButton {
    Q_OBJECT
  public:
    using Cell = LYNavigationCell;

    explicit LYNavigationButton(const QString &title = QString(), QWidget *parent = nullptr);

    const Cell &cell() const { return cell_; }
    // Horizontal placement of image and title inside the cell's frame.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Cell cell_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};
