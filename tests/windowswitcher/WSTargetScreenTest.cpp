/*
 * Checks which screen WSTargetScreen picks from a setting, the pointer and the window in front.
 * Screen frames count y upwards while the pointer and window count it downwards, so the cases
 * depend on a flip against the main screen's height of 900.
 */
#include "windowswitcher/WSTargetScreen.h"

#include <gtest/gtest.h>

namespace {

// A 1600 × 900 main screen and a 1280 × 800 one to its right, tops aligned;
// screen frames have their origin at the bottom left.
LYScreen screen(const QRectF &frame, const QString &name) {
    LYScreen made;
    made.frame = made.visibleFrame = frame;
    made.localizedName = name;
    return made;
}

// The order matters: the first screen is the answer for setting 1 and the fallback when the
// pointer is on no screen.
const QList<LYScreen> screens{screen(QRectF(0, 0, 1600, 900), "main"),
                              screen(QRectF(1600, 100, 1280, 800), "side")};

TEST(WSTargetScreenTest, ScreenByTheTriggersSetting) {
    const std::optional<QRectF> none;
    const QRectF onSide(1800, 100, 600, 400); // global, y down
    // The pointer at y 850 flips to 900 - 850 = 50, below the side screen's lower edge at 100, so
    // "main" is chosen. The window's centre is (2100, 300), which flips to 600 and lies on "side".
    const struct {
        const char *name;
        int setting;
        std::optional<QPointF> pointer;
        std::optional<QRectF> original;
        QString expected;
    } cases[] = {
        {"1: the first screen, wherever the pointer is", 1, QPointF(2000, 300), onSide, "main"},
        {"0: under the pointer", 0, QPointF(2000, 300), onSide, "side"},
        {"0: the edge two screens share belongs to the right one", 0, QPointF(1600, 300), none, "side"},
        {"0: below the shorter screen lies no screen", 0, QPointF(2000, 850), none, "main"},
        {"0: a pointer on no screen", 0, QPointF(-50, 50), none, "main"},
        {"0: no pointer known", 0, std::nullopt, none, "main"},
        {"2: the centre of the window in front", 2, QPointF(100, 100), onSide, "side"},
        {"2: without a window in front, the pointer", 2, QPointF(2000, 300), none, "side"},
    };
    for (const auto &c : cases) {
        const std::optional<LYScreen> chosen = WSTargetScreen(screens, c.setting, c.pointer, c.original);
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(chosen) << c.name;
        EXPECT_EQ(chosen->localizedName, c.expected) << c.name;
    }
    EXPECT_FALSE(WSTargetScreen({}, 0, QPointF(10, 10), std::nullopt)) << "no screen at all";
}

} // namespace
