/*
 * Tests how a saved frame is written to a live window through the accessibility interface. A
 * simulated application owns the window; record() fetches its live record, write() calls
 * restoreGeometry on the operations queue and measures the time on the virtual clock, and the
 * tests compare the result with the simulated window. Records are taken before a window is made to
 * misbehave, so that the trouble affects the write and not the lookup.
 */
#include "DesktopFixture.h"

#include "layouts/QYGeometryWriter.h"
#include "platform/Accessibility.h"

#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QJsonObject target{{"x", 200}, {"y", 150}, {"width", 1000}, {"height", 700}};

// Collects what restoreGeometry reports and the virtual seconds it took, so both can leave the
// queue as one value.
struct Outcome {
    bool moved = false;
    QString failure;
    double elapsed = 0;
};

class GeometryWrite : public DesktopFixture {
  protected:
    GeometryWrite() {
        desktop().addDisplay({QRectF(0, 0, 2560, 1440)});
        app = &launch("com.example.a", "A");
        window = &app->addWindow({.title = "w", .frame = QRectF(100, 100, 800, 600)});
    }

    // Returns the application's first window, or an empty record if it has none.
    LiveWindowRecord record() {
        return onOperations([&] { return engine().liveWindowsForPID(app->pid()); }).value(0);
    }

    Outcome write(const LiveWindowRecord &record, const QJsonObject &rule = target) {
        return onOperations([&] {
            Outcome outcome;
            const double start = LYUptime();
            outcome.moved = QYEngine::restoreGeometry(record, rule, &outcome.failure);
            outcome.elapsed = LYUptime() - start;
            return outcome;
        });
    }

    SimApplication *app = nullptr;
    SimWindow *window = nullptr;
};

} // namespace

TEST_F(GeometryWrite, SettleTimesInVirtualTime) {
    struct Case {
        const char *name;
        std::function<void(SimWindow &)> behave;
        bool moved;
        double elapsed; // 0.05 s per settle wait
        int writes;     // of each attribute
        QString failure;
    } const cases[] = {
        {"takes the frame at once", [](SimWindow &) {}, true, 0, 1, ""},
        {"settles 0.27 s after each write", [](SimWindow &w) { w.setWriteDelay(0.27); }, true, 0.6, 1, ""},
        {"settles 2.5 points short", [](SimWindow &w) { w.setMaximumSize(QSizeF(997.5, 700)); }, true, 0, 1,
         ""},
        {"settles 3.5 points short", [](SimWindow &w) { w.setMaximumSize(QSizeF(996.5, 700)); }, false, 3.6,
         3,
         "系统未确认目标位置或尺寸（大小错误 0，位置错误 0；实际 200,150 / 997×700；目标 200,150 / "
         "1000×700）"},
        {"minimum size above the target", [](SimWindow &w) { w.setMinimumSize(QSizeF(1200, 800)); }, false,
         3.6, 3,
         "系统未确认目标位置或尺寸（大小错误 0，位置错误 0；实际 200,150 / 1200×800；目标 200,150 / "
         "1000×700）"},
        {"ignores every write", [](SimWindow &w) { w.setIgnoresWrites(true); }, false, 3.6, 3,
         "系统未确认目标位置或尺寸（大小错误 0，位置错误 0；实际 100,100 / 800×600；目标 200,150 / "
         "1000×700）"},
        {"refuses its size",
         [](SimWindow &w) { w.setAttributeError("AXSize", LYAXErrorAttributeUnsupported); }, false, 3.6, 3,
         "系统未确认目标位置或尺寸（大小错误 -25205，位置错误 0；实际 200,150 / 0×0；目标 200,150 / "
         "1000×700）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow &w = app->addWindow({.title = c.name, .frame = QRectF(100, 100, 800, 600)});
        const LiveWindowRecord live = record();
        // The fixture's own window is open as well, so this makes sure that the record belongs to
        // the window of the case.
        ASSERT_EQ(live.title, c.name);
        c.behave(w);
        const Outcome outcome = write(live);
        EXPECT_EQ(outcome.moved, c.moved);
        EXPECT_NEAR(outcome.elapsed, c.elapsed, 1e-6);
        EXPECT_EQ(w.writeCount("AXSize"), c.writes);
        EXPECT_EQ(w.writeCount("AXPosition"), c.writes);
        EXPECT_EQ(outcome.failure, c.failure);
        if (c.moved) {
            EXPECT_NEAR(w.frame().x(), 200, 3);
        }
        // Closed so that record() cannot pick it up in the next case.
        w.close();
    }
}

TEST_F(GeometryWrite, EnhancedUserInterfaceIsOffDuringTheWriteAndOnAgainAfterwards) {
    app->setEnhancedUserInterface(true);
    QList<bool> duringWrites;
    // The observer is called for reads too; the application's state matters just at the writes.
    desktop().setWindowCallObserver([&](SimWindow &, const QString &, bool write) {
        if (write)
            duringWrites << app->enhancedUserInterface().value();
    });
    const LiveWindowRecord live = record();

    EXPECT_TRUE(write(live).moved);
    window->setMinimumSize(QSizeF(2000, 1000));
    EXPECT_FALSE(write(live).moved);
    // Keeps the process id but loses the window, so the call fails while the setting still has to
    // be switched back on.
    LiveWindowRecord gone = live;
    gone.element = {};
    EXPECT_EQ(write(gone).failure, "窗口引用已失效");

    EXPECT_FALSE(duringWrites.isEmpty());
    EXPECT_FALSE(duringWrites.contains(true));
    EXPECT_EQ(app->enhancedUserInterface(), true);
    // The successful write, the one the minimum size defeats and the one without a window each
    // account for two.
    EXPECT_EQ(app->writeCount("AXEnhancedUserInterface"), 6); // off and on, three times

    // Without a process id the application is not asked at all.
    LiveWindowRecord anonymous = live;
    anonymous.pid = 0;
    window->setMinimumSize(QSizeF(0, 0));
    duringWrites.clear();
    EXPECT_TRUE(write(anonymous).moved);
    // With the switch skipped, the window is written while the enhanced interface stays on.
    EXPECT_EQ(duringWrites.first(), true);
    EXPECT_EQ(app->writeCount("AXEnhancedUserInterface"), 6);
}

TEST_F(GeometryWrite, EnhancedUserInterfaceThatIsOffOrMissingIsLeftAlone) {
    const LiveWindowRecord live = record();
    // The empty value stands for an application without the attribute. Neither case may gain a
    // write, since there is nothing to turn off or to restore.
    for (const std::optional<bool> value : {std::optional(false), std::optional<bool>()}) {
        app->setEnhancedUserInterface(value);
        EXPECT_TRUE(write(live).moved);
        EXPECT_EQ(app->enhancedUserInterface(), value);
    }
    EXPECT_EQ(app->writeCount("AXEnhancedUserInterface"), 0);
}

TEST_F(GeometryWrite, InvalidSavedFramesWriteNothing) {
    const LiveWindowRecord live = record();
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject rule = target;
        rule.insert(QLatin1String(key), value);
        return rule;
    };
    QJsonObject missing = target;
    missing.remove("y");
    // Sizes must be positive, and the string "10" or the value true is not accepted as a number. A
    // missing key is refused in the same way.
    for (const QJsonObject &rule :
         {with("width", 0), with("height", -5), with("x", "10"), with("width", true), missing}) {
        const Outcome outcome = write(live, rule);
        EXPECT_FALSE(outcome.moved);
        EXPECT_EQ(outcome.failure, "保存的窗口尺寸无效");
    }
    // Checked after all the cases: the rule is validated before the first write, so a bad one
    // cannot move the window halfway.
    EXPECT_EQ(window->writeCount("AXSize"), 0);
    EXPECT_EQ(window->writeCount("AXPosition"), 0);
}

TEST_F(GeometryWrite, AClosedWindowFailsAfterThreeAttempts) {
    const LiveWindowRecord live = record();
    window->close();
    const Outcome outcome = write(live);
    EXPECT_FALSE(outcome.moved);
    // An invalid element does not end the attempts early, so the time is the full 3 × 1.2 s.
    EXPECT_NEAR(outcome.elapsed, 3.6, 1e-6);
    EXPECT_EQ(outcome.failure, "系统未确认目标位置或尺寸（大小错误 -25202，位置错误 -25202；实际 0,0 / "
                               "0×0；目标 200,150 / 1000×700）");
}

TEST_F(GeometryWrite, AHungApplicationEndsAtItsFirstTimeOut) {
    const LiveWindowRecord live = record();
    // Set after the record is taken, because the lookup would run into the time-out as well.
    app->setLatency(30);
    const Outcome outcome = write(live);
    EXPECT_FALSE(outcome.moved);
    // The application's 0.7 s for its enhanced interface, the window's 0.5 s
    // for the size write; nothing after that.
    EXPECT_NEAR(outcome.elapsed, 1.2, 1e-6);
    // The position error is 0 because the position was never written, and the actual frame shows
    // zeros because it was not read.
    EXPECT_EQ(
        outcome.failure,
        "系统未确认目标位置或尺寸（大小错误 -25204，位置错误 0；实际 0,0 / 0×0；目标 200,150 / 1000×700）");
    EXPECT_EQ(window->frame(), QRectF(100, 100, 800, 600));
}
