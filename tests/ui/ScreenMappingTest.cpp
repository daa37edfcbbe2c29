/*
 * Checks the mapping between simulated display coordinates and widget positions on the screen. The
 * first test computes the offset from the work area's origin and the display rectangles. The
 * second sets an offset and expects widget geometry to shift by it, while the frames and the
 * platform's window list keep the unshifted numbers.
 */
#include "platform/OwnWindows.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYScreenMapping.h"

#include <QWidget>
#include <memory>

namespace {

struct Layout {
    const char *what;
    QPoint origin; // the work area's top left
    QList<QRectF> displays;
    QPoint offset;
};

TEST(ScreenMappingTest, TheDisplaysTogetherStartAtTheTopLeftOfTheWorkArea) {
    const QRectF main(0, 0, 1440, 900);
    // The offset is the origin minus the smallest left and top among the displays. With tops at 0
    // and -100, y is 0 + 100; with the panel on the left, x is 48 - 0 and y is 0 + 800. A left
    // edge at -1023.5 is taken out to a whole pixel, 1024. Without displays the origin is ignored.
    const Layout cases[] = {
        {"the main display alone", {0, 0}, {main}, {0, 0}},
        {"below a panel at the top of the screen", {0, 30}, {main}, {0, 30}},
        {"a display right of the main one", {0, 0}, {main, QRectF(1440, -100, 1920, 1080)}, {0, 100}},
        {"a projector left of the main one", {0, 0}, {main, QRectF(-1024, 0, 1024, 768)}, {1024, 0}},
        {"a display above, beside a panel on the left",
         {48, 0},
         {main, QRectF(200, -800, 1280, 800)},
         {48, 800}},
        {"an edge between pixels", {0, 0}, {main, QRectF(-1023.5, 0.25, 1023.5, 768)}, {1024, 0}},
        {"no displays", {0, 30}, {}, {0, 0}},
    };
    for (const Layout &layout : cases)
        EXPECT_EQ(QYScreenOffsetFor(layout.origin, layout.displays), layout.offset) << layout.what;
}

// A display comes left of the main one: the program's windows move on the
// screen with the displays, so the window lists show them where they were.
class ScreenOffsetTest : public LYTestFixture {
  protected:
    // The offset outlives a test, so it goes back to zero for the next one.
    ~ScreenOffsetTest() override { QYSetScreenOffset(QPoint()); }

    // Finds the window by its number; one that is not listed gives a null rectangle, which matches
    // none of the expected frames.
    QRectF listed(const QWidget *window) {
        for (const LYOwnWindow &own : LYPlatform().ownWindows().windows())
            if (own.number == QYOwnWindowNumber(window))
                return own.frame;
        return {};
    }
};

TEST_F(ScreenOffsetTest, TheProgramsWindowsKeepTheirSimulatedFramesWhenTheOffsetChanges) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1440, 900)});
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    std::unique_ptr<QWidget> hidden(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    std::unique_ptr<QWidget> unplaced(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    QYSetWindowFrame(document.get(), QRectF(100, 60, 800, 600));
    document->show();
    QYSetWindowFrame(panel.get(), QRectF(-300, 200, 240, 120));
    panel->show();
    QYSetWindowFrame(hidden.get(), QRectF(40, 40, 200, 100));
    const QRect unplacedGeometry = unplaced->geometry();

    // Windows already placed move by the offset: 100 + 1024 = 1124 and 60 + 300 = 360 for the
    // document, -300 + 1024 = 724 for the panel.
    QYSetScreenOffset(QPoint(1024, 300));
    EXPECT_EQ(document->geometry(), QRect(1124, 360, 800, 600));
    EXPECT_EQ(QYWindowFrame(document.get()), QRectF(100, 60, 800, 600));
    EXPECT_EQ(listed(document.get()), QRectF(100, 60, 800, 600));
    EXPECT_EQ(panel->geometry(), QRect(724, 500, 240, 120));
    EXPECT_EQ(listed(panel.get()), QRectF(-300, 200, 240, 120));
    EXPECT_EQ(unplaced->geometry(), unplacedGeometry) << "left to where it will be shown";

    hidden->show();
    EXPECT_EQ(listed(hidden.get()), QRectF(40, 40, 200, 100)) << "placed while hidden, shown where placed";
    // A frame set after the change is shifted too: y is 25 + 300 = 325.
    QYSetWindowFrame(document.get(), QRectF(0, 25, 700, 500));
    EXPECT_EQ(document->geometry(), QRect(1024, 325, 700, 500));
    EXPECT_EQ(listed(document.get()), QRectF(0, 25, 700, 500));
}

} // namespace
