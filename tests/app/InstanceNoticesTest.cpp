#include "app/QYInstanceNotices.h"
#include "app/QYSignalTermination.h"
#include "support/LYTestFixture.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kReopen = QYInstanceNotices::kReopenNotice;

// A URL's handler stands for its confirmation: whileOpen runs inside it, and
// running main turns there is the modal loop.
class InstanceNoticesTest : public LYTestFixture {
  protected:
    QYInstanceNotices notices{{[this] { handled << kReopen; },
                               [this](const QString &url) {
                                   handled << url;
                                   ++depth;
                                   maxDepth = std::max(maxDepth, depth);
                                   if (const auto open = std::exchange(whileOpen, nullptr))
                                       open();
                                   --depth;
                               },
                               [this](const QString &line) { logged << line; }}};
    std::function<void()> whileOpen;
    QStringList handled, logged;
    int depth = 0, maxDepth = 0;
};

TEST_F(InstanceNoticesTest, UrlsWaitForTheOpenConfirmationInOrder) {
    notices.push("lanye://restoreall");
    EXPECT_TRUE(handled.isEmpty()) << "never inside the read that brought it";
    whileOpen = [&] {
        notices.push("lanye://storeall");
        notices.push("lanye://show");
        dispatch().runUntilIdle();
        EXPECT_EQ(handled, QStringList{"lanye://restoreall"});
    };
    dispatch().runUntilIdle();
    EXPECT_EQ(handled, (QStringList{"lanye://restoreall", "lanye://storeall", "lanye://show"}));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_TRUE(logged.isEmpty());
}

// Thousands of requests behind one confirmation neither nest nor pile up: the
// newest kCapacity wait, and one run-log line counts the rest.
TEST_F(InstanceNoticesTest, AFloodKeepsTheNewestAndSaysHowManyWent) {
    const int flood = 5000;
    notices.push("lanye://restoreall");
    whileOpen = [&] {
        for (int i = 0; i < flood; ++i)
            notices.push(QString("lanye://activate?name=%1").arg(i));
        dispatch().runUntilIdle();
    };
    dispatch().runUntilIdle();

    const int kept = int(QYInstanceNotices::kCapacity);
    ASSERT_EQ(handled.size(), 1 + kept);
    EXPECT_EQ(handled[1], QString("lanye://activate?name=%1").arg(flood - kept));
    EXPECT_EQ(handled.last(), QString("lanye://activate?name=%1").arg(flood - 1));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(logged, QStringList{QString("外部请求过多，已丢弃 %1 条较早的请求。").arg(flood - kept)});
}

// A second launch brings the program forward even while a confirmation
// waits, and ten thousand of them count once.
TEST_F(InstanceNoticesTest, ReopensDoNotWaitBehindAConfirmationAndCountOnce) {
    notices.push("lanye://restoreall");
    whileOpen = [&] {
        for (int i = 0; i < 10'000; ++i)
            notices.push(kReopen);
        dispatch().runUntilIdle();
        EXPECT_EQ(handled, (QStringList{"lanye://restoreall", kReopen}));
        notices.push(kReopen);
        dispatch().runUntilIdle();
    };
    dispatch().runUntilIdle();
    EXPECT_EQ(handled, (QStringList{"lanye://restoreall", kReopen, kReopen}));
}

class SignalTerminationTest : public LYTestFixture {};

// A signal cannot be answered with an alert: the program ends at once, or
// once the running operation has finished, or when the grace time is up.
TEST_F(SignalTerminationTest, EndsOnceNoOperationRunsOrTheGraceIsOver) {
    struct Case {
        const char *name;
        bool busy;
        double busyFor; // seconds the operation still runs; < 0: never ends
        double quitsAfter;
    };
    const Case cases[] = {
        {"nothing runs", false, 0, 0},
        {"a restore ends after 1.25 s", true, 1.25, 1.3},
        {"a restore that does not end", true, -1, QYSignalTermination::kGraceSeconds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool busy = c.busy;
        if (c.busyFor > 0)
            LYMainAfter(c.busyFor, [&busy] { busy = false; });
        const double start = LYUptime();
        std::optional<double> quitAt;
        int quits = 0;
        QYSignalTermination termination([&] { return busy; },
                                        [&] {
                                            ++quits;
                                            quitAt = LYUptime() - start;
                                        });
        termination.request();
        if (c.busy)
            termination.request(); // a second signal while it waits
        dispatch().advance(QYSignalTermination::kGraceSeconds + 1);
        EXPECT_EQ(quits, 1);
        ASSERT_TRUE(quitAt);
        EXPECT_NEAR(*quitAt, c.quitsAfter, 1e-9);
    }
}

} // namespace
