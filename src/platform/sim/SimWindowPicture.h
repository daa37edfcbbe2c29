#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// What a simulated window looks like: a title bar with the three buttons and
// its title over a content area of its application's colour that names the
// window and its size. Honest about being no real content, and recognisable
// at any scale. The viewer draws windows with it; a capture of a window is
// its picture.
class SimWindowPicture {
  public:
    // The band at the top that a drag grabs.
    static constexpr double kTitleBarHeight = 28;

    // key: the focused window of the frontmost application (bright buttons).
    SimWindowPicture(QString title, QColor color, bool key = true);

    // Draws the window filling frame, in the painter's coordinates.
    void paint(QPainter &painter, const QRectF &frame) const;
    // The window alone at size (points), scale pixels per point, with
    // transparent rounded corners.
    QImage image(const QSizeF &size, double scale = 1) const;

  private:
    QString title_;
    QColor color_;
    bool key_;
};
