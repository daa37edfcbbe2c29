/*
 * Checks what keeps a shown Dock preview up to date and what ends it: the health timer, the warm
 * cache that lets a repeated hover open at once, the rescans of the windows and the closing after
 * empty refreshes. Tests hover with open(), leave with closeAndReturn() and read the result from
 * the preview or its diagnostic lines. Time is simulated, so a test moves it by waiting or
 * advancing.
 */
#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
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
        // No target at a point off the icon means that the pointer has left. Afterwards the
        // pointer is put back over `hovered`, ready for the next open().
        preview.observerTarget(std::nullopt, QPointF(700, 300), false);
        tap.setPointerLocation(hovered.center());
        lines.clear();
    }
    // A whole line has to match, including the application's name. It speaks for the latest open()
    // because closeAndReturn() has cleared the older lines.
    bool openedWarm(const QString &name = "Notes") const {
        return lines.contains("开始准备 " + QYIsolatedName(name) + " Dock预览（已核验缓存）");
    }
    // Looked up when needed, because launches move the Dock's icons. An unknown identifier gives
    // an empty rectangle.
    QRectF iconOf(const QString &bundleID) {
        for (const SimDock::Item &item : desktop().dock().items())
            if (item.bundleID == bundleID)
                return item.frame;
        return {};
    }
    QStringList lines;
    QRectF hovered = notesIcon;
};

TEST_F(DockPreviewUpkeepTest, TheHealthTimerRunsOnlyWhileThePreviewInteracts) {
    EXPECT_FALSE(preview.healthTimer());
    open();
    // This copy keeps the timer alive after the preview drops it, so the test can see that
    // cancel() also invalidated it. Another updateHealthTimer() must keep the running timer and
    // not start a new one.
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
    // The sleep on another queue moves the clock by 6 s before the main queue gets its turn, so a
    // timer due every 0.25 s finds a long gap.
    busy.async([] { LYQueueSleep(6); });
    dispatch().drain("test.stall");
    dispatch().runUntilIdle();
    EXPECT_FALSE(preview.interactionActive());
    EXPECT_EQ(preview.warmCache().count(), 0);
}

TEST_F(DockPreviewUpkeepTest, ARepeatedHoverShowsTheCardsAtOnceWhileNothingChanged) {
    // The same for an application whose launch date the system does not tell.
    SimApplication &editor = desktop().launchApplication(
        {.bundleID = "com.example.Editor", .name = "Editor", .hasLaunchDate = false});
    editor.addWindow({.title = "稿", .frame = QRectF(100, 100, 420, 280)});
    editor.addWindow({.title = "注", .frame = QRectF(200, 150, 420, 280)});
    notes.activate();
    settle();
    const struct {
        QString name, bundleID;
        qsizetype cards;
    } cases[] = {{"Notes", "com.example.Notes", 3}, {"Editor", "com.example.Editor", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        hovered = iconOf(c.bundleID);
        tap.setPointerLocation(hovered.center());
        // The first open fills the cache, and the second must use it and have the thumbnails at
        // once.
        open();
        closeAndReturn();
        open();
        EXPECT_TRUE(openedWarm(c.name));
        EXPECT_EQ(preview.items().size(), c.cards);
        for (const LYWindowItemRef &item : preview.items())
            EXPECT_FALSE(item->thumbnail.isNull());
        closeAndReturn();
    }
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
    // The changes pile up from case to case, so each case first opens to cache the present state
    // and then changes one thing. In the last case no window changes: 10.5 s alone make the entry
    // too old.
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

// The media backend publishes a snapshot every second, changed or not; the
// windows are rescanned more than 2 s apart all the same.
TEST_F(DockPreviewUpkeepTest, AShownPreviewFollowsItsWindowsWhateverTheMediaPublishes) {
    const struct {
        const char *name;
        bool playing;
    } cases[] = {{"nothing playing", false}, {"the application playing", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playing)
            desktop().mediaRemote().setNowPlaying({SimNowPlayingInfo("晨曲", "乐队", "专辑", 300, 10),
                                                   notes.pid(), true,
                                                   SimNowPlayingClient("com.example.Notes")});
        open();
        const LYPreviewCardsView *cards = preview.presenter().picker();
        wait(1.5);
        if (!c.playing) {
            EXPECT_EQ(preview.presenter().picker(), cards) << "an unchanged snapshot redraws nothing";
        }
        SimWindow &fourth = notes.addWindow({.title = "四", .frame = QRectF(10, 40, 300, 200)});
        // With the 1.5 s above this makes 2.5 s, enough for a rescan to find the three windows and
        // the new one.
        wait(1);
        EXPECT_EQ(preview.items().size(), 4) << "seen within 2.5 s";
        first->setMinimized(true);
        wait(2.5);
        for (const LYWindowItemRef &item : preview.items())
            EXPECT_EQ(item->minimized, item->windowID == first->number()) << item->title.toStdString();
        EXPECT_TRUE(preview.isVisible());
        // The changes are undone so that the second case starts with the same three windows and
        // nothing playing.
        fourth.close();
        first->setMinimized(false);
        desktop().mediaRemote().clearNowPlaying();
        closeAndReturn();
    }
}

TEST_F(DockPreviewUpkeepTest, TwoEmptyRefreshesInARowCloseTheShownPreview) {
    open();
    for (SimWindow *window : {first, second, third})
        window->close();
    // With refreshes a little over 2 s apart, 2.4 s hold one of them and 4.8 s hold two.
    wait(2.4);
    EXPECT_EQ(preview.emptyRefreshes(), 1);
    EXPECT_TRUE(preview.isVisible()) << "one empty list alone changes nothing";
    wait(2.4);
    EXPECT_FALSE(preview.interactionActive());
}

} // namespace
