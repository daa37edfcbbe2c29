#include "platform/sim/SimWindowPicture.h"
#include "support/LYDrawnText.h"
#include "support/LYForeignNames.h"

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

// A window's title is another program's: the picture draws it on the title
// bar's one line, control characters as the run log writes them and a
// direction override as what it is, in any script as it is, at its true size
// and as a thumbnail; a title of a hundred thousand characters is cut to what
// the bar can show.
TEST(SimWindowPictureTest, TheTitleShowsWhatItHoldsOnTheTitleBarsOneLine) {
    const QSizeF points(400, 300);
    for (const QRectF &frame : {QRectF(QPointF(), points), QRectF(10, 20, 200, 150)}) {
        for (const LYForeignName &title : LYForeignNames()) {
            SCOPED_TRACE(title.shown.toStdString() + (frame.width() < points.width() ? " (thumbnail)" : ""));
            // The size written large in the middle is text too in a thumbnail.
            const QRectF titleBar(frame.topLeft(), QSizeF(frame.width(), SimWindowTitleBarHeight *
                                                                             frame.width() / points.width()));
            const QList<LYDrawnRun> runs = LYRunsIn(
                LYDrawnText(QSize(400, 300),
                            [&](QPainter &painter) {
                                SimPaintWindow(painter, {.color = kBody, .title = title.name, .size = points},
                                               frame);
                            }),
                titleBar);
            ASSERT_FALSE(runs.isEmpty());
            EXPECT_EQ(LYBaselines(runs).size(), 1) << "one line";
            EXPECT_EQ(LYLayoutCharacters(runs), QString()) << "nothing drawn as a box or turning the text";
            EXPECT_EQ(LYReadLine(runs).toStdString(), title.shown.toStdString());
        }
    }
    const QList<LYDrawnRun> runs = LYDrawnText(QSize(400, 300), [&](QPainter &painter) {
        SimPaintWindow(painter, {.color = kBody, .title = QString(100000, QChar(0x5C9A)), .size = points},
                       QRectF(QPointF(), points));
    });
    const QString shown = LYReadLine(runs);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "cut short";
    EXPECT_LT(shown.size(), 400 / 8);
}

} // namespace
