/*
 * Runs thumbnail batches against a simulated capture service in virtual time and compares the log
 * of callbacks, the captures per window and the directory queries with a table. run sets up one
 * scenario, starts the batch and steps the clock; the test body then reads the items and counters
 * it leaves behind. In the expected logs no completion comes later than 1.25 s, while progressive
 * batches may still deliver pictures after it.
 */
#include "catalog/CatalogFixture.h"

#include <map>

namespace {

using Reply = SimCaptureReply;

// The timelines of thumbnail batches as one table: each scenario launches an
// application with its windows, tells the capture service how to answer,
// starts one batch on a fresh catalog and walks the virtual clock to 5 s in
// 50 ms steps, logging every progress and completion with its time.
class ThumbnailBatchTest : public CatalogFixture {
  protected:
    using Step = std::function<void()>;
    // The defaults describe the plain case: two windows, prompt answers and one directory query.
    // steps must be in ascending time, because run looks only at the front one.
    struct Scenario {
        const char *name;
        int windows = 2;
        bool progressive = false;
        Reply directory{};
        Reply pictures{};
        std::map<int, Reply> windowReplies{};         // by window index
        std::vector<std::pair<double, Step>> steps{}; // at a time after the start; 0 runs before it
        QStringList log{};
        std::vector<int> captures{}; // per window; windows past the list: none
        int directoryQueries = 1;
    };

    ThumbnailBatchTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)}); }

    QStringList run(const Scenario &s) {
        // Quitting the previous scenario's application takes its windows off the desktop, so items
        // holds just this scenario's windows and its indexes match windowReplies and captures.
        if (notes)
            notes->quit();
        notes = &desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
        catalog = std::make_unique<LYWindowCatalog>();
        // The last scenario locks the screen; without this, one added after it would start locked.
        session.unlockScreen();
        // Opened last to first, so that the scan lists W0 in front.
        for (int i = s.windows - 1; i >= 0; --i)
            notes->addWindow(
                {.title = QStringLiteral("W%1").arg(i), .frame = QRectF(10 + i % 20, 40 + i / 20, 300, 200)});
        items = scan(*catalog, true).items;
        capture.setContentReply(s.directory);
        capture.setImageReply(s.pictures);
        for (const auto &[index, reply] : s.windowReplies)
            capture.setImageReply(items[index]->windowID, reply);
        QStringList log;
        const double start = dispatch().uptime();
        // Two decimals hide the extra 1e-9 s, so step 25 logs as 1.25.
        const auto stamp = [this, start] { return QString::number(dispatch().uptime() - start, 'f', 2); };
        const auto completion = [&log, stamp](const LYWindowCatalog::Thumbnails &pictures) {
            log << stamp() + " completion " + QString::number(pictures.size());
        };
        auto steps = s.steps;
        // A step at 0 runs after the scan but before the batch, so a screen locked here is locked
        // for the batch and not for the scan.
        if (!steps.empty() && steps.front().first == 0) {
            steps.front().second();
            steps.erase(steps.begin());
        }
        if (s.progressive)
            catalog->prepareThumbnailsForItems(
                items, QSizeF(150, 100),
                [&log, stamp](const LYWindowItemRef &item, const QImage &image) {
                    log << stamp() + " progress " + item->title + (image.isNull() ? " none" : " picture");
                },
                completion);
        else
            catalog->prepareThumbnailsForItems(items, QSizeF(150, 100), completion);
        settle();
        // 100 steps of 0.05 s make 5 s; the times in the table, such as 0.15, 1.25 and 4.00, fall
        // on steps 3, 25 and 80.
        for (int step = 1; step <= 100; ++step) {
            // To the step's exact time (a hair past it), never drifting.
            dispatch().advance(start + step * 0.05 + 1e-9 - dispatch().uptime());
            // Due steps act once the clock is at their time but before settle drains the queues.
            // The change at 0.1 s therefore precedes the retry at 0.15 s.
            while (!steps.empty() && steps.front().first <= step * 0.05 + 1e-9) {
                steps.front().second();
                steps.erase(steps.begin());
            }
            settle();
        }
        return log;
    }

    SimApplication *notes = nullptr;
    // A member, not a local of run, because a scenario step calls cancel on it through this.
    std::unique_ptr<LYWindowCatalog> catalog;
    LYWindowItems items;
};

// Held back until a step calls answerHeld.
const Reply Never{.kind = Reply::Never};
const Reply Failing{.kind = Reply::Error};

// A failed capture in a progressive batch is retried once, with a new directory query: W1 failing
// twice gives captures {1, 2} and two queries. A plain batch whose directory fails makes one query
// and no capture.
TEST_F(ThumbnailBatchTest, Timelines) {
    const std::vector<Scenario> scenarios{
        {.name = "plain: one directory query, two captures, one completion with both",
         .log = {"0.00 completion 2"},
         .captures = {1, 1}},
        {.name = "plain, silent service: completion at 1.25 s; late pictures change nothing",
         .pictures = Never,
         .steps = {{2.0, [this] { capture.answerHeld(); }}},
         .log = {"1.25 completion 0"},
         .captures = {1, 1}},
        {.name = "plain, directory fails: the cached pictures at once",
         .directory = Failing,
         .log = {"0.00 completion 0"},
         .captures = {0, 0}},
        {.name = "progressive, one window fails twice: retried once after 150 ms, then no picture",
         .progressive = true,
         .windowReplies = {{1, Failing}},
         .log = {"0.00 progress W0 picture", "0.15 progress W1 none", "0.15 completion 1"},
         .captures = {1, 2},
         .directoryQueries = 2},
        {.name = "progressive, the retry succeeds",
         .windows = 1,
         .progressive = true,
         .pictures = Failing,
         .steps = {{0.1, [this] { capture.setImageReply({}); }}},
         .log = {"0.15 progress W0 picture", "0.15 completion 1"},
         .captures = {2},
         .directoryQueries = 2},
        {.name = "progressive, cancelled before the retry: it never captures",
         .windows = 1,
         .progressive = true,
         .pictures = Failing,
         .steps = {{0.1, [this] { catalog->cancel(); }}},
         .captures = {1}},
        {.name = "progressive, directory after the completion: pictures come through progress",
         .progressive = true,
         .directory = {.kind = Reply::Late, .delay = 2.0},
         .log = {"1.25 completion 0", "2.00 progress W0 picture", "2.00 progress W1 picture"},
         .captures = {1, 1}},
        {.name = "progressive, directory never: no picture once per window at 4 s, then nothing",
         .progressive = true,
         .directory = Never,
         .steps = {{4.5, [this] { capture.answerHeld(); }}},
         .log = {"1.25 completion 0", "4.00 progress W0 none", "4.00 progress W1 none"},
         .captures = {0, 0}},
        {.name = "progressive, silent captures answered late: delivered alone, no second completion",
         .progressive = true,
         .pictures = Never,
         .steps = {{2.0, [this] { capture.answerHeld(); }}},
         .log = {"1.25 completion 0", "2.00 progress W0 picture", "2.00 progress W1 picture"},
         .captures = {1, 1}},
        {.name = "100 windows: the first 80 are captured",
         .windows = 100,
         .log = {"0.00 completion 80"},
         .captures = std::vector<int>(80, 1)},
        {.name = "screen locked at the start: empty at once, no progress, nothing asked",
         .progressive = true,
         .steps = {{0, [this] { session.lockScreen(); }}},
         .log = {"0.00 completion 0"},
         .captures = {0, 0},
         .directoryQueries = 0},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        // The capture service lives through all scenarios, so its query counter is compared as a
        // difference.
        const int queriesBefore = capture.contentRequests();
        EXPECT_EQ(run(s).join(" | ").toStdString(), s.log.join(" | ").toStdString());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Windows beyond the list must not be captured at all: with 100 windows and 80
            // entries, W80 to W99 expect 0.
            const int expected = i < qsizetype(s.captures.size()) ? s.captures[i] : 0;
            EXPECT_EQ(capture.imageRequests(items[i]->windowID), expected) << items[i]->title.toStdString();
            EXPECT_TRUE(items[i]->thumbnail.isNull()); // a batch never sets a record's picture
        }
        EXPECT_EQ(capture.contentRequests() - queriesBefore, s.directoryQueries);
    }
}

TEST_F(ThumbnailBatchTest, BatchOffTheMainThreadStopsTheProgram) {
    LYSerialQueue queue(QStringLiteral("test.batch"));
    LYWindowCatalog catalog;
    // async only queues the call; it runs when drain is evaluated inside EXPECT_DEATH, whose child
    // process is the one that stops. Outside it the test program itself would end.
    queue.async([&catalog] { catalog.prepareThumbnailsForItems({}, QSizeF(100, 100), [](const auto &) {}); });
    EXPECT_DEATH(dispatch().drain(QStringLiteral("test.batch")), "thumbnail batch on main thread");
}

} // namespace
