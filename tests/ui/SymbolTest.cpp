/*
 * Checks that the symbols the pages use each draw a distinct picture, that an unknown name draws
 * nothing, and that the tints of icons and symbol views follow the appearance. Symbols are
 * rendered into small images and judged by their pixels: by counting the ones drawn, by comparing
 * raw bytes, or by searching for the pixel furthest from a reference colour.
 */
#include "UiFixture.h"
#include "ui/QYSymbol.h"
#include "ui/QYSymbolView.h"

#include <QPainter>
#include <QSet>

namespace {

using SymbolTest = UiTest;

// Every symbol name the pages ask for.
const QStringList pageSymbols{"square.grid.2x2",
                              "rectangle.3.group",
                              "circle.lefthalf.filled",
                              "gearshape",
                              "clock.arrow.circlepath",
                              "rectangle.on.rectangle",
                              "dock.rectangle",
                              "info.circle",
                              "square.and.arrow.down",
                              "arrow.counterclockwise",
                              "arrow.clockwise",
                              "arrow.triangle.2.circlepath",
                              "display.2",
                              "laptopcomputer",
                              "plus.rectangle.on.rectangle",
                              "slider.horizontal.3",
                              "trash",
                              "pencil",
                              "app",
                              "checkmark.shield.fill",
                              "exclamationmark.shield",
                              "lock.shield",
                              "hand.raised",
                              "hand.raised.circle",
                              "doc.on.doc",
                              "keyboard",
                              "plus",
                              "music.note",
                              "chevron.left",
                              "chevron.right",
                              "checkmark",
                              "macwindow",
                              "ellipsis.circle",
                              "questionmark.circle",
                              "play.fill",
                              "pause.fill",
                              "backward.end.fill",
                              "forward.end.fill",
                              "folder"};

QImage draw(const QString &name, int edge = 28) {
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, both the ink count and the byte
    // comparison would depend on leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QYDrawSymbol(painter, name, QRectF(0, 0, edge, edge), Qt::black);
    return image;
}

// Counts the pixels with alpha above 64, so faint antialiased edges do not count as drawn. Each
// comparison adds 1 or 0.
int ink(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64;
    return count;
}

TEST_F(SymbolTest, EveryPageSymbolDrawsItsOwnPicture) {
    // Two names that draw the same picture collapse into one entry, which leaves the set smaller
    // than the list. A name listed twice would do the same.
    QSet<QByteArray> pictures;
    for (const QString &name : pageSymbols) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QYHasSymbol(name));
        const QImage image = draw(name);
        EXPECT_GT(ink(image), 20);
        // The bytes are copied, since the image is gone at the end of the turn. At 4 bytes a pixel
        // the rows need no padding, so equal pictures give equal bytes.
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(pictures.size(), pageSymbols.size());
    EXPECT_FALSE(QYHasSymbol("no.such.symbol"));
    EXPECT_EQ(ink(draw("no.such.symbol")), 0);
    EXPECT_TRUE(QYSymbolIcon("").isNull());
}

TEST_F(SymbolTest, IconAndViewTintsFollowAppearance) {
    // This one icon is rendered before and after the switch, so its tint has to be resolved when a
    // pixmap is asked for, not when the icon is made.
    const QIcon icon = QYSymbolIcon("checkmark.shield.fill", QYColorRole::Label);
    auto window = host(QSize(24, 24));
    auto *view = new QYSymbolView("checkmark.shield.fill", "已授权", 14, QFont::Normal, window.get());
    view->resize(24, 24);
    view->setTint(QYColorRole::SystemGreen);
    EXPECT_EQ(view->accessibleName(), "已授权");

    // The darkest or brightest drawn pixel carries the tint at full strength.
    const auto tintOf = [](const QImage &image, const QColor &unlike) {
        QColor best = unlike;
        // Starting below zero lets the first opaque pixel win even if it equals the reference; an
        // image without opaque pixels gives the reference back.
        int distance = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 250)
                    continue;
                // The distance is the sum of the channel differences. Against white, black scores
                // 765 and a grey of 128 scores 381, so a full-strength dark pixel beats a blended
                // one.
                const int d = std::abs(c.red() - unlike.red()) + std::abs(c.green() - unlike.green()) +
                              std::abs(c.blue() - unlike.blue());
                if (d > distance) {
                    distance = d;
                    best = c;
                }
            }
        return best;
    };
    const QColor lightIcon = tintOf(icon.pixmap(28, 28).toImage(), Qt::white);
    // Both light images have to be taken before the switch, because afterwards the same icon and
    // view draw in the dark colours.
    const QColor lightView = tintOf(snapshot(*window), QColor(hostBackground));
    switchAppearance(darkPalette());
    EXPECT_TRUE(near(lightIcon, lightPalette().color(QPalette::WindowText)));
    EXPECT_TRUE(
        near(tintOf(icon.pixmap(28, 28).toImage(), Qt::black), darkPalette().color(QPalette::WindowText)));
    EXPECT_TRUE(near(lightView, QYColor(QYColorRole::SystemGreen).resolve(lightPalette())));
    EXPECT_TRUE(near(tintOf(snapshot(*window), QColor(hostBackground)),
                     QYColor(QYColorRole::SystemGreen).resolve(darkPalette())));
}

} // namespace
