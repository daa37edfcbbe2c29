/*
 * Checks the button QYAction builds: its text, font and icon, where the icon is drawn, and whether
 * a click runs the handler. Each test owns the returned button through a unique_ptr. Looks are
 * checked through the button's properties or, for the icon's place, by comparing the pixels of two
 * snapshots.
 */
#include "UiFixture.h"
#include "ui/QYAction.h"
#include "ui/QYSymbol.h"

#include <QPointer>

namespace {

using ActionTest = UiTest;

TEST_F(ActionTest, SymbolNameDecidesTheImage) {
    struct Case {
        const char *symbol;
        bool hasImage;
    };
    for (const Case &c : {Case{"square.and.arrow.down", true}, {"", false}, {"no.such.symbol", false}}) {
        SCOPED_TRACE(c.symbol);
        std::unique_ptr<QPushButton> button(QYAction("保存当前布局", c.symbol));
        EXPECT_EQ(button->text(), "保存当前布局");
        EXPECT_EQ(button->font().pixelSize(), 13);
        EXPECT_FALSE(button->isFlat());
        EXPECT_EQ(!button->icon().isNull(), c.hasImage);
        if (c.hasImage) {
            EXPECT_EQ(button->iconSize(), QSize(14, 14));
            EXPECT_EQ(button->accessibleDescription(), "保存当前布局");
        }
    }
}

TEST_F(ActionTest, ImageStandsAtTheLeadingSideOfTheTitle) {
    std::unique_ptr<QPushButton> plain(QYAction("删除所选", ""));
    std::unique_ptr<QPushButton> withImage(QYAction("删除所选", "trash"));
    plain->resize(160, 32);
    withImage->resize(160, 32);
    const QImage a = snapshot(*plain), b = snapshot(*withImage);
    // The first column where the two differ lies left of the centre: the image
    // is drawn before the title and pushes it right.
    int first = -1;
    // The break leaves only the current column; the outer condition on first ends the search.
    for (int x = 0; x < a.width() && first < 0; ++x)
        for (int y = 8; y < 24; ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                first = x;
                break;
            }
    ASSERT_GE(first, 0);
    // 80 is the middle of the 160 wide button.
    EXPECT_LT(first, 80);
}

TEST_F(ActionTest, ClicksReachTheTargetWhileItLives) {
    auto target = std::make_unique<QObject>();
    int clicks = 0;
    std::unique_ptr<QPushButton> button(
        QYAction("刷新窗口", "arrow.clockwise", target.get(), [&] { ++clicks; }));
    button->click();
    EXPECT_EQ(clicks, 1);
    // The handler itself never uses the target, so a count that stays at 1 shows that the target's
    // life alone decides whether it runs.
    target.reset();
    button->click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
