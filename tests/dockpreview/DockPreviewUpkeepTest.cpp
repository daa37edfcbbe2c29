#include "base/Dispatch.h"
#include "dockpreview/DockPreviewFixture.h"

#include <functional>

namespace {

class DockPreviewUpkeepTest : public DockPreviewFixture {
  protected:
    DockPreviewUpkeepTest() {
        preview.onDiagnostic = [this](const QString &line) { lines << line; };
    }
    // Closes the shown preview and lets the pointer leave and come back.
    void closeAndReturn() {
        preview.cancel();
        tap.setPointerLocation(QPointF(700, 300));
        preview.observerTarget(std::nullopt, QPointF(700, 300), false);
        tap.setPointerLocation(notesIcon.center());
        lines.clear();
    }
    bool openedWarm() const { return lines.contains("开始准备 Notes Dock预览（已核验缓存）"); }
    QStringList lines;
};

TEST_F(DockPreviewUpkeepTest, TheHealthTimerRunsOnlyWhileThePreviewInteracts) {
    EXPECT_FALSE(preview.healthTimer());
    open();
    const std::shared_ptr<LYTimer> timer = preview.healthTimer();
    ASSERT_TRUE(timer && timer->isValid());
    EXPECT_DOUBLE_EQ(timer->interval(), 0.25);
    preview.updateHealthTimer();
    EXPECT_EQ(preview.healthTimer(), timer);
    preview.cancel();
    EXPECT_FALSE(preview.healthTimer());
    EXPECT_FALSE(timer->isValid());
}

TEST_F(DockPreviewUpkeepTest, AStalledMainThreadCancelsThePreviewAndDropsTheWarmCache) {
    open();
    ASSERT_EQ(preview.warmCache().count(), 1);
    // Six seconds pass while main runs nothing.
    LYSerialQueue busy("test.stall");
    busy.async([] { LYQueueSleep(6); });
    dispatch().drain("test.stall");
    dispatch().runUntilIdle();
    EXPECT_FALSE(preview.interactionActive());
    EXPECT_EQ(preview.warmCache().count(), 0);
}

TEST_F(DockPreviewUpkeepTest, ARepeatedHoverShowsTheCardsAtOnceWhileNothingChanged) {
    open();
    closeAndReturn();
    open();
    EXPECT_TRUE(openedWarm());
    EXPECT_EQ(preview.items().size(), 3);
    for (const LYWindowItemRef &item : preview.items())
        EXPECT_FALSE(item->thumbnail.isNull());
}

TEST_F(DockPreviewUpkeepTest, AnyChangeOfTheApplicationsWindowsMissesTheWarmCache) {
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"a title changed", [this] { first->setTitle("新"); }},
        {"a window minimized", [this] { second->setMinimized(true); }},
        {"a window resized", [this] { third->setFrame(QRectF(500, 300, 503, 300)); }},
        {"a window gained", [this] { notes.addWindow({.title = "四", .frame = QRectF(10, 40, 200, 200)}); }},
        {"the entry too old", [this] { dispatch().advance(10.5); }},
    };
    for (const auto &c : cases) {
        open();
        closeAndReturn();
        c.change();
        settle();
        open();
        EXPECT_FALSE(openedWarm()) << c.name;
        closeAndReturn();
    }
    // A small window of the application does not count.
    second->setMinimized(false);
    open();
    closeAndReturn();
    notes.addWindow({.title = "小", .frame = QRectF(10, 40, 30, 30)});
    open();
    EXPECT_TRUE(openedWarm());
}

TEST_F(DockPreviewUpkeepTest, AShownPreviewIsRescannedAndClosesAfterTwoEmptyRefreshes) {
    open();
    notes.addWindow({.title = "四", .frame = QRectF(10, 40, 300, 200)});
    dispatch().advance(2.25);
    settle();
    dispatch().advance(0.5);
    settle();
    EXPECT_EQ(preview.items().size(), 4);
    EXPECT_TRUE(preview.isVisible());

    for (SimWindow *window : {first, second, third})
        window->close();
    desktop().window(preview.items().first()->windowID)->close();
    dispatch().advance(2.25);
    settle();
    EXPECT_EQ(preview.emptyRefreshes(), 1);
    EXPECT_TRUE(preview.isVisible()) << "one empty list alone changes nothing";
    dispatch().advance(2.25);
    settle();
    EXPECT_FALSE(preview.interactionActive());
}

} // namespace
