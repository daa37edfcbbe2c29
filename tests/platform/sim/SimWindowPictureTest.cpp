#include "platform/sim/SimWindowPicture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor kBody(40, 120, 220);

// Where the window's size is written: the pixels below the title bar that are
// much darker than the window's body.
QRect labelInk(const QImage &image, int titleBarBottom) {
    const int body = kBody.lighter(115).lightness();
    QRect ink;
    for (int y = std::max(0, titleBarBottom); y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < body - 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The size is written as large as the window allows, but never larger on the
// picture than a sensible bound: a window of 100000 points drawn at its true
// size (as the desktop viewer draws it) gets a label of the bound, whole in
// the part that shows, where its glyphs once took a picture of gigabytes. The
// bound is in the picture's pixels: a thumbnail of a large window keeps its
// proportions.
TEST(SimWindowPictureTest, TheSizeIsWrittenWholeAndNoLargerOnThePictureThanABound) {
    const struct {
        const char *window;
        QSizeF points;
        QSize image;
        QRectF frame; // where the window lies in the image
        double font;  // the label's expected pixel size on the image
    } cases[] = {
        {"ordinary, at its true size", {800, 600}, {800, 600}, {0, 0, 800, 600}, 100},
        {"huge, at its true size around the middle",
         {100000, 100000},
         {1800, 800},
         {900 - 50000, 400 - 50000, 100000, 100000},
         160},
        {"large, as a thumbnail", {6000, 4000}, {600, 400}, {0, 0, 600, 400}, 75},
    };
    for (const auto &[window, points, size, frame, font] : cases) {
        SCOPED_TRACE(window);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        SimPaintWindow(painter, {.color = kBody, .title = "Window", .size = points}, frame);
        painter.end();
        const double scale = frame.width() / points.width();
        const QRect ink = labelInk(image, int(std::ceil(frame.top() + SimWindowTitleBarHeight * scale)));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(QPoint(1, 1), size - QSize(2, 2)).contains(ink)) << "the label is whole";
        // Digits and "×" rise about seven tenths of the font's size.
        EXPECT_GT(ink.height(), font * 0.5);
        EXPECT_LT(ink.height(), font);
        EXPECT_NEAR(ink.center().x(), frame.center().x(), font / 4);
    }
}

} // namespace
