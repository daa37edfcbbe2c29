#include "catalog/CatalogFixture.h"
#include "catalog/LYThumbnailGeometry.h"

#include <QColorSpace>

namespace {

// Window pictures on the virtual clock: the simulated capture service
// answers on its own queue, which settle() drains with the catalog's.
class ThumbnailPipelineTest : public CatalogFixture {
  protected:
    struct Load {
        int completions = 0;
        QImage image;
    };

    ThumbnailPipelineTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)}); }

    // Opens n windows of one application and scans them.
    LYWindowItems open(int n, const SimWindowSpec &spec = {}) {
        for (int i = 0; i < n; ++i) {
            SimWindowSpec window = spec;
            window.title = QStringLiteral("Note %1").arg(i);
            window.frame.translate(i % 10, i / 10);
            notes.addWindow(window);
        }
        return scan(catalog, true).items;
    }
    std::shared_ptr<Load> load(const LYWindowItemRef &item, QSizeF box = QSizeF(320, 240)) {
        auto answer = std::make_shared<Load>();
        catalog.loadThumbnailForItem(item, box, [answer](const QImage &image) {
            ++answer->completions;
            answer->image = image;
        });
        return answer;
    }
    static int completed(const std::vector<std::shared_ptr<Load>> &loads) {
        int count = 0;
        for (const auto &answer : loads)
            count += answer->completions;
        return count;
    }

    SimApplication &notes = desktop().launchApplication(
        {.bundleID = "com.example.Notes", .name = "Notes", .color = QColor(Qt::red)});
    LYWindowCatalog catalog;
};

TEST_F(ThumbnailPipelineTest, DeliveredPictureIsScaledCachedAndReused) {
    const LYWindowItems items = open(1, {.frame = QRectF(100, 100, 800, 600)});
    const auto first = load(items[0]);
    EXPECT_EQ(first->completions, 0); // nothing within the call
    settle();
    ASSERT_EQ(first->completions, 1);
    EXPECT_EQ(first->image.size(), QSize(320, 240));
    EXPECT_EQ(capture.contentRequests(), 1);
    // Captured at the window's real pixels, then scaled down.
    EXPECT_EQ(capture.configurations(items[0]->windowID).at(0).width, 1600);

    // Younger than 1 s: no new capture; shown at once.
    dispatch().advance(0.5);
    const auto again = load(items[0]);
    EXPECT_EQ(again->completions, 1);
    EXPECT_EQ(again->image, first->image);
    EXPECT_EQ(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).value(items[0]->key), first->image);
    // Older than 1 s: captured afresh.
    dispatch().advance(0.6);
    load(items[0]);
    settle();
    EXPECT_EQ(capture.imageRequests(), 2);
}

TEST_F(ThumbnailPipelineTest, EightLoadsWithASilentServiceEndOnTheHardTimeOut) {
    const LYWindowItems items = open(8);
    capture.setImageReply({.kind = SimCaptureReply::Never});
    std::vector<std::shared_ptr<Load>> loads;
    for (const LYWindowItemRef &item : items)
        loads.push_back(load(item));
    settle();
    EXPECT_EQ(catalog.thumbnailCaptureTimeout(), 3.0);
    EXPECT_EQ(capture.imageRequests(), 4); // four in flight, four waiting
    dispatch().advance(2.99);
    settle();
    EXPECT_EQ(completed(loads), 0);

    dispatch().advance(0.01);
    settle();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loads[i]->completions, i < 4 ? 1 : 0) << i;
    EXPECT_TRUE(loads[0]->image.isNull());
    EXPECT_EQ(capture.imageRequests(), 8); // the next four started

    // The first four answer late: they deliver nothing and free no slot.
    capture.setImageReply({.kind = SimCaptureReply::Now});
    EXPECT_EQ(capture.answerHeld(), 8);
    settle();
    EXPECT_EQ(completed(loads), 8); // the second four got real pictures
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(loads[i]->image.isNull()) << i;
    for (int i = 4; i < 8; ++i)
        EXPECT_FALSE(loads[i]->image.isNull()) << i;
    EXPECT_EQ(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).size(), 4);
}

TEST_F(ThumbnailPipelineTest, LateAnswersNeverFreeTheSlotOfANewerRequest) {
    const LYWindowItems items = open(9);
    // The first four stall until the test answers them; the next four answer
    // only after their own time-out.
    for (int i = 0; i < 8; ++i)
        capture.setImageReply(items[i]->windowID,
                              i < 4 ? SimCaptureReply{.kind = SimCaptureReply::Never}
                                    : SimCaptureReply{.kind = SimCaptureReply::Late, .delay = 10});
    std::vector<std::shared_ptr<Load>> loads;
    for (int i = 0; i < 8; ++i)
        loads.push_back(load(items[i]));
    settle();
    advance(3.0, 0.5);
    ASSERT_EQ(capture.imageRequests(), 8);
    // The late answers of the first four: the ninth must still wait behind
    // the four in flight.
    EXPECT_EQ(capture.answerHeld(), 4);
    const auto ninth = load(items[8]);
    settle();
    EXPECT_EQ(completed(loads), 4);
    EXPECT_EQ(capture.imageRequests(items[8]->windowID), 0);
    // The second four time out at 6 s; only then does the ninth start.
    advance(3.0, 0.5);
    EXPECT_EQ(completed(loads), 8);
    EXPECT_EQ(ninth->completions, 1);
    EXPECT_FALSE(ninth->image.isNull());
}

TEST_F(ThumbnailPipelineTest, CancelEndsWaitingAndRunningRequestsWithoutTheirCompletions) {
    const LYWindowItems items = open(6);
    capture.setImageReply({.kind = SimCaptureReply::Never});
    std::vector<std::shared_ptr<Load>> loads;
    for (int i = 0; i < 5; ++i)
        loads.push_back(load(items[i]));
    settle();
    catalog.cancel();
    // A request after the cancel, then the late answers of the cancelled ones.
    capture.setImageReply({.kind = SimCaptureReply::Now});
    const auto fresh = load(items[5]);
    capture.answerHeld();
    advance(4.0, 0.5);
    EXPECT_EQ(completed(loads), 0);
    EXPECT_EQ(fresh->completions, 1);
    EXPECT_FALSE(fresh->image.isNull());
    EXPECT_EQ(capture.imageRequests(), 5); // the fifth never started
    // A plain cancel keeps the cache; a purge empties it.
    EXPECT_EQ(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).size(), 1);
    catalog.purgeThumbnailCache();
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());
}

TEST_F(ThumbnailPipelineTest, CacheLivesSixtySecondsAndAPositionChangeKeepsThePicture) {
    LYWindowItems items = open(1, {.frame = QRectF(100, 100, 800, 600)});
    load(items[0]);
    settle();
    // A later scan of the moved window finds the picture under its new record.
    desktop().window(items[0]->windowID)->setFrame(QRectF(400, 300, 800, 600));
    items = scan(catalog, true).items;
    EXPECT_EQ(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).size(), 1);
    EXPECT_EQ(catalog.cachedThumbnailsForItems({items[0]->presentationCopy()}, QSizeF(320, 240)).size(), 1);
    // Another box is another picture.
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(200, 100)).isEmpty());
    dispatch().advance(59.9);
    EXPECT_EQ(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).size(), 1);
    dispatch().advance(0.1);
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());
}

TEST_F(ThumbnailPipelineTest, NoPictureStaysWhileTheSessionIsNotUsable) {
    const LYWindowItems items = open(2);
    load(items[0]);
    settle();
    items[1]->thumbnail = QImage(4, 4, QImage::Format_ARGB32);
    capture.setImageReply({.kind = SimCaptureReply::Late, .delay = 0.5});
    const auto late = load(items[1]);
    settle();
    // The screen locks while the capture runs: nothing is delivered or kept.
    session.lockScreen();
    advance(0.5, 0.1);
    EXPECT_EQ(late->completions, 1);
    EXPECT_TRUE(late->image.isNull());
    EXPECT_TRUE(items[1]->thumbnail.isNull());
    session.unlockScreen();
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());

    // A lookup while locked purges; a load answers nothing at once.
    load(items[0]);
    settle();
    session.lockScreen();
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());
    EXPECT_EQ(load(items[0])->completions, 1);
    session.unlockScreen();
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());

    // Without screen recording nothing is captured or asked for.
    desktop().setScreenRecordingPermitted(false);
    const auto refused = load(items[0]);
    EXPECT_EQ(refused->completions, 1);
    EXPECT_TRUE(refused->image.isNull());
}

TEST_F(ThumbnailPipelineTest, DisplayP3WindowGivesADisplayP3ThumbnailWithEitherScaler) {
    const LYWindowItems items =
        open(1, {.frame = QRectF(100, 100, 300, 200), .colorSpace = QColorSpace::DisplayP3});
    for (const bool sharp : {false, true}) {
        SCOPED_TRACE(sharp ? "sharp" : "resampled");
        catalog.setUsesSharpThumbnails(sharp);
        const auto answer = load(items[0], QSizeF(150, 150));
        settle();
        ASSERT_EQ(answer->completions, 1);
        EXPECT_EQ(answer->image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_EQ(answer->image.size(), QSize(150, 100));
    }
}

TEST_F(ThumbnailPipelineTest, SharpModeCapturesAtThumbnailSizeAndSwitchingItPurges) {
    LYWindowCatalog picker;
    EXPECT_FALSE(picker.usesSharpThumbnails());
    const LYWindowItems items = open(1, {.frame = QRectF(100, 100, 800, 600)});
    load(items[0]);
    settle();
    const quint64 before = catalog.generation();
    catalog.setUsesSharpThumbnails(true);
    catalog.setCapturesAtThumbnailSize(true);
    EXPECT_GT(catalog.generation(), before);
    EXPECT_TRUE(catalog.cachedThumbnailsForItems(items, QSizeF(320, 240)).isEmpty());
    catalog.setUsesSharpThumbnails(true); // the same value: nothing
    load(items[0]);
    settle();
    const LYCaptureConfiguration asked = capture.configurations(items[0]->windowID).at(1);
    EXPECT_EQ(QSize(asked.width, asked.height), QSize(320, 240));
    EXPECT_TRUE(asked.scalesToFit);
    EXPECT_FALSE(asked.showsCursor);
    EXPECT_TRUE(asked.includesChildWindows); // another application's window
}

TEST_F(ThumbnailPipelineTest, UnmatchedOrUncapturableWindowsGiveNoPicture) {
    const LYWindowItems items = open(3);
    capture.setImageReply({.kind = SimCaptureReply::Never});
    // Moved by more than 3 points since the scan: not the same window.
    desktop().window(items[0]->windowID)->setFrame(items[0]->frame.translated(4, 0));
    const auto moved = load(items[0]);
    items[1]->captureAllowed = false;
    const auto hidden = load(items[1]);
    EXPECT_EQ(hidden->completions, 1);
    settle();
    EXPECT_EQ(moved->completions, 1);
    EXPECT_TRUE(moved->image.isNull());
    EXPECT_EQ(capture.imageRequests(), 0);
}

TEST_F(ThumbnailPipelineTest, AtMostEightyRequestsWait) {
    const LYWindowItems items = open(85);
    capture.setImageReply({.kind = SimCaptureReply::Never});
    std::vector<std::shared_ptr<Load>> loads;
    for (const LYWindowItemRef &item : items)
        loads.push_back(load(item));
    // 4 in flight and 80 waiting; the 85th is refused at once.
    EXPECT_EQ(completed(loads), 1);
    EXPECT_EQ(loads[84]->completions, 1);
    EXPECT_TRUE(loads[84]->image.isNull());
}

} // namespace
