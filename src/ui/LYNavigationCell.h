#pragma once

class LYNavigationButton;
class QPainter;
class QRectF;

// Draws a navigation button's face: its bezel when it has one, then image and
// title, laid out in the frame inset by 12 points on the left and right so
// they start inside the selection pill.
class LYNavigationCell {
  public:
    static constexpr double horizontalInset = 12;

    void drawWithFrame(QPainter &painter, const QRectF &frame, const LYNavigationButton &view) const;
};
