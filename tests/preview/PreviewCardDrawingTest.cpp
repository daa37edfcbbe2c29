/*
 * Draws the preview cards into an offscreen widget and checks single pixels of the image against
 * the positions, colours and texts the layout functions and palette give. A test first fills in
 * the owner with windows, selection and settings, then makes a view with picker() or dock(), and
 * then calls render(). The order matters for dock(), which works out its size from the owner. Some
 * settings are read at drawing time, so a test can change them and render the same view again. The
 * last test checks the choice of texts alone and needs no view.
 */
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindowPicture.h"
#include "platform/sim/SimWorkspace.h"
#include "preview/LYBuildPreviewControls.h"
#include "preview/LYPreviewCardPainter.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/PreviewOwnerFake.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFixture.h"
#include "ui/QYFont.h"
#include "ui/UiFixture.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <memory>

namespace {

constexpr QRgb hostColor = qRgb(200, 0, 200);

// Cards drawn into a host of one unmistakable colour, so what a card covers
// shows against what it does not.
class PreviewCardDrawingTest : public LYTestFixture {
  protected:
    PreviewCardDrawingTest() {
        // The application's palette is shared by the whole process, so the destructor puts the old
        // one back for the tests that follow.
        saved = QApplication::palette();
        QApplication::setPalette(lightPalette());
    }
    ~PreviewCardDrawingTest() override { QApplication::setPalette(saved); }

    LYPreviewCardsView &picker(const WindowPickerLayout &layout, qint64 first = 0) {
        // Rounded up, so that a fractional panel size never cuts off the last row or column of
        // pixels.
        makeView(QSize(int(std::ceil(layout.panelWidth)), int(std::ceil(layout.panelHeight))));
        view->setWindowPickerStyle(true);
        view->setWindowPickerLayout(layout);
        view->setFirstVisibleIndex(first);
        return *view;
    }

    // A Dock-style view sized as the Dock preview sizes it.
    LYPreviewCardsView &dock(double width) {
        const double height = owner.settings.value("height").toDouble();
        // Division rounded up, with at least one row for an empty list: 8 windows at 3 per row
        // give (8 + 2) / 3 = 3 rows. Both perRow and the windows must be set before dock() is
        // called.
        const qint64 rows = std::max<qint64>((owner.windows.size() + owner.perRow - 1) / owner.perRow, 1);
        makeView(QSize(int(width), int((height + 64) * double(rows) + 22)));
        view->setShowsFooter(false);
        return *view;
    }

    void makeView(QSize size) {
        // The view is a child of the host, and a QWidget deletes its children. If the host went
        // first, the view would be deleted a second time through its own pointer.
        view.reset(); // before its host
        host = std::make_unique<QWidget>();
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Window, QColor(hostColor));
        host->setPalette(p);
        host->setAutoFillBackground(true);
        host->resize(size);
        view = std::make_unique<LYPreviewCardsView>(QRect(QPoint(), size), host.get());
        view->setOwner(&owner);
    }

    // Grabbing draws the host and its child without showing them. The tests use widget coordinates
    // as pixel positions, which holds at a device pixel ratio of 1.
    QImage render() { return host->grab().toImage(); }

    static bool isHost(QColor color) { return near(color, QColor(hostColor), 8); }

    // The rightmost dark pixel on a row, scanning from x to x + span.
    static int rightmostDark(const QImage &image, int x, int y, int span) {
        // Stays -1 when no pixel in the span is dark, which the badge test takes to mean that
        // there is no badge.
        int found = -1;
        for (int i = x; i < x + span; ++i)
            if (qGray(image.pixel(i, y)) < 80)
                found = i;
        return found;
    }

    PreviewOwnerFake owner;
    // Members are destroyed in reverse order, so the view goes before its host, and the owner it
    // points to outlives both.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<LYPreviewCardsView> view;
    QPalette saved;
};

TEST_F(PreviewCardDrawingTest, DrawnCardsAreTheHitRectsInBothStyles) {
    owner.windows = previewWindows(8);
    for (bool pickerStyle : {true, false}) {
        if (pickerStyle) {
            picker(LYWindowPickerLayoutForItems(8, 120, 1600, 900));
        } else {
            owner.perRow = 3;
            dock(900);
        }
        LYBuildPreviewControls(view.get(), &owner);
        const QList<QRectF> built = view->rects();
        const QImage image = render();
        // The rects were first taken after the controls were built; drawing must not move them, or
        // clicks would land beside the cards.
        ASSERT_EQ(view->rects(), built) << "the draw and the controls agree";
        ASSERT_EQ(built.size(), 8);
        for (const QRectF &card : built) {
            // Inside each edge the card is drawn; just outside lies the host.
            const QPoint centre = card.center().toPoint();
            EXPECT_FALSE(isHost(image.pixelColor(centre.x(), int(card.top()) + 3))) << pickerStyle;
            EXPECT_FALSE(isHost(image.pixelColor(int(card.left()) + 3, centre.y()))) << pickerStyle;
            EXPECT_TRUE(isHost(image.pixelColor(centre.x(), int(card.top()) - 2))) << pickerStyle;
            EXPECT_TRUE(isHost(image.pixelColor(int(card.left()) - 2, centre.y()))) << pickerStyle;
            EXPECT_TRUE(isHost(image.pixelColor(int(card.right()) + 2, centre.y()))) << pickerStyle;
        }
    }
}

// A picture captured at its drawn size reaches the screen pixel for pixel.
TEST_F(PreviewCardDrawingTest, APictureOfTheDrawnSizeIsCopiedWithoutResampling) {
    owner.windows = previewWindows(1);
    owner.windows[0]->thumbnail = checkerPicture(QSize(101, 61)); // odd sizes centre on half points
    picker(LYWindowPickerLayoutForItems(1, 120, 1600, 900));
    const QImage image = render();
    // The placement is worked out again here from the same preview rect, inset by 6, to learn
    // where the picture's first pixel should lie.
    const LYThumbnailPlacement placement = LYPickerThumbnailPlacement(
        QSizeF(101, 61), LYWindowPickerPreviewRect(view->rects().at(0)).adjusted(6, 6, -6, -6), 1,
        std::nullopt);
    ASSERT_TRUE(placement.exactPixels);
    const QPoint origin = placement.rect.topLeft().toPoint();
    // Counted rather than expected one by one, so a resampled picture gives one failure instead of
    // thousands. The loops leave out 8 pixels on each side of the 101 by 61 picture.
    int mismatches = 0;
    // Away from the rounded corners of the clip.
    for (int y = 8; y < 53; ++y)
        for (int x = 8; x < 93; ++x)
            mismatches +=
                image.pixel(origin.x() + x, origin.y() + y) != owner.windows[0]->thumbnail.pixel(x, y);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(PreviewCardDrawingTest, TheSelectedPickerCardCarriesTheBadge) {
    owner.windows = previewWindows(2);
    owner.selection = 1;
    picker(LYWindowPickerLayoutForItems(2, 120, 1600, 900));
    const QImage image = render();
    const QColor blue = QYColor(QYColorRole::SystemBlue).resolve(view->palette());
    for (qint64 i : {0, 1}) {
        const QRectF preview = LYWindowPickerPreviewRect(view->rects().at(i));
        // A square of 17 whose right and bottom edges lie 6 inside the preview, as 23 - 17 = 6.
        const QRectF badge(preview.right() - 23, preview.bottom() - 23, 17, 17);
        const QColor inBadge = image.pixelColor(int(badge.left()) + 4, int(badge.center().y()));
        EXPECT_EQ(near(inBadge, blue, 12), i == 1) << i;
    }
}

TEST_F(PreviewCardDrawingTest, TitlesThatLookLikeMarkupAreDrawnAsText) {
    for (const char *title : {"<img src=x>", "<b>x</b>"}) {
        owner.windows = {previewWindow(title, "浏览器")};
        picker(LYWindowPickerLayoutForItems(1, 120, 1600, 900));
        const QImage image = render();
        const QRectF card = view->rects().at(0);
        // Counts the pixel columns of the title's strip that hold some dark ink. Read as markup,
        // "<b>x</b>" would show a lone x and the image tag no text, far below the width of the
        // full title. The factor 0.7 leaves room for the gaps between letters.
        int inked = 0;
        for (int x = int(card.x()) + 39; x < int(card.right()) - 10; ++x) {
            bool dark = false;
            for (int y = int(card.y()) + 13; y < int(card.y()) + 33; ++y)
                dark = dark || qGray(image.pixel(x, y)) < 110;
            inked += dark;
        }
        const double width = QFontMetricsF(QYSystemFont(13, QFont::Medium)).horizontalAdvance(title);
        EXPECT_GT(inked, 0.7 * width) << title;
    }
}

TEST_F(PreviewCardDrawingTest, StatusBadgeOfMinimizedAndHiddenWindows) {
    auto both = previewWindow("草稿");
    both->minimized = true;
    both->hidden = true;
    auto minimized = previewWindow("草稿");
    minimized->minimized = true;
    auto hidden = previewWindow("草稿");
    hidden->hidden = true;
    owner.windows = {both, minimized, hidden, previewWindow("草稿")};
    owner.perRow = 4;
    dock(1160);
    const QImage image = render();
    const QFont font = QYSystemFont(10, QFont::Medium);
    // In the order of owner.windows. A window that is both minimized and hidden shows the
    // minimized badge.
    const struct {
        const char *badge; // nullptr: none
    } expected[] = {{"已最小化"}, {"已最小化"}, {"已隐藏"}, {nullptr}};
    for (int i = 0; i < 4; ++i) {
        const QRectF box = LYDockThumbnailBox(view->rects().at(i), 120);
        const int y = int(box.bottom() - 23 + 9);
        const int right = rightmostDark(image, int(box.x()) + 4, y, 100);
        if (!expected[i].badge) {
            EXPECT_EQ(right, -1) << i;
            continue;
        }
        // The badge's text is told by its width: it starts 6 inside the box and is the text plus
        // 14 wide, so the longer minimized label ends further right than the hidden one.
        const double width = QFontMetricsF(font).horizontalAdvance(expected[i].badge) + 14;
        EXPECT_NEAR(right, box.x() + 6 + width, 2) << i;
    }
}

TEST_F(PreviewCardDrawingTest, IncreasedContrastDrawsTheSelectedBorderInFullAccent) {
    owner.windows = previewWindows(1);
    owner.selection = 0;
    const QColor accent = QYColor(QYColorRole::Accent).resolve(QApplication::palette());
    for (bool contrast : {false, true}) {
        desktop().workspace().setIncreaseContrast(contrast);
        dock(306.5);
        const QImage image = render();
        const QRectF card = view->rects().at(0);
        const QColor border = image.pixelColor(int(card.left()) + 1, int(card.center().y()));
        // Checked both ways: without increased contrast the border must differ from the plain
        // accent.
        EXPECT_EQ(near(border, accent, 6), contrast) << border.name().toStdString();
    }
}

TEST_F(PreviewCardDrawingTest, KeepSizeDrawsWindowsAtTheirRelativeWidths) {
    QImage red(2000, 1250, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(255, 0, 0));
    owner.windows = {previewWindow("宽", "备忘录", {1600, 1000}), previewWindow("小", "备忘录", {800, 500})};
    for (const LYWindowItemRef &item : owner.windows)
        item->thumbnail = red.scaled(item->frame.size().toSize());
    // Measures each picture by its red pixels along the middle row of its preview. It renders anew
    // at each call, so a changed setting takes effect.
    const auto drawnWidths = [&] {
        const QImage image = render();
        QList<int> widths;
        for (const QRectF &card : view->rects()) {
            const QRectF preview = LYWindowPickerPreviewRect(card);
            int width = 0;
            for (int x = int(preview.left()); x < int(preview.right()); ++x)
                width += near(image.pixelColor(x, int(preview.center().y())), QColor(255, 0, 0), 10);
            widths << width;
        }
        return widths;
    };
    picker(LYWindowPickerLayoutForItems(2, 120, 1600, 900));
    owner.settings["keepSize"] = true;
    const QList<int> kept = drawnWidths();
    // The windows are 1600 and 800 wide, so the second picture should be half as wide as the
    // first. Both have the same proportions, which is why fitting each on its own makes them equal
    // below.
    EXPECT_NEAR(kept[1] * 2, kept[0], 2);
    owner.settings["keepSize"] = false;
    const QList<int> fitted = drawnWidths();
    EXPECT_NEAR(fitted[1], fitted[0], 2) << "without it each picture is fitted on its own";
}

TEST_F(PreviewCardDrawingTest, TheDarkSettingPicksTheDarkTones) {
    owner.windows = previewWindows(2);
    owner.selection = 1;
    picker(LYWindowPickerLayoutForItems(2, 120, 1600, 900));
    QList<int> lightness;
    for (bool dark : {false, true}) {
        owner.settings["dark"] = dark;
        const QImage image = render();
        const QRectF card = view->rects().at(0);
        // Card 0 is the unselected one. Lightness is the mean of the largest and smallest channel:
        // white at 0.34 over the host gives about (219, 87, 219), or 153, and at 0.08 about (204,
        // 20, 204), or 112, just over the 40 asked for.
        lightness << image.pixelColor(int(card.center().x()), int(card.top()) + 5).lightness();
    }
    // White at 0.34 over the host in light, 0.08 in dark.
    EXPECT_GT(lightness[0], lightness[1] + 40);
}

TEST(PreviewCardTexts, EmptyListsAndTheFooter) {
    PreviewOwnerFake owner;
    // With no windows and both a message and reading set, the picker's text prefers the message
    // and the footer prefers the reading line. With cards, the footer shows the message, or the
    // key hints even while reading.
    const struct {
        const char *name;
        int windows;
        const char *message;
        bool opening;
        const char *picker, *footer;
    } cases[] = {
        {"a message first", 0, "窗口预览需要屏幕录制权限 · 可在设置页开启", true,
         "窗口预览需要屏幕录制权限 · 可在设置页开启", "正在读取窗口…"},
        {"still reading", 0, "", true, "正在读取窗口…", "正在读取窗口…"},
        {"nothing matched", 0, "", false, "没有符合条件的窗口", "没有符合条件的窗口"},
        {"cards with a message", 2, "无法关闭窗口", false, "无法关闭窗口", "无法关闭窗口"},
        {"cards without a message", 2, "", true, nullptr,
         "Tab / ⇧Tab 连续切换 · 方向键选择 · 回车确认 · Esc 取消"},
    };
    for (const auto &c : cases) {
        owner.windows = previewWindows(c.windows);
        owner.line = c.message;
        owner.reading = c.opening;
        // The picker's text is for an empty list, so rows with cards skip it; one of them has a
        // null there.
        if (c.windows == 0) {
            EXPECT_EQ(LYPickerEmptyText(&owner), c.picker) << c.name;
        }
        EXPECT_EQ(LYDockFooterText(&owner), c.footer) << c.name;
    }
    // A null owner is allowed and gives the same text as a list in which nothing matched.
    EXPECT_EQ(LYPickerEmptyText(nullptr), "没有符合条件的窗口");
}

} // namespace
