#include "focus/FocusWorld.h"
#include "platform/Accessibility.h"
#include "platform/sim/SimSession.h"

#include <QJsonArray>

namespace {

using State = FDPlanRecorder::State;

class FocusDimmerTest : public FocusWorld {};

// Each focus change in the two-display world gives the plan: the focused
// window's context anchored on it, every other context on its own lead (the
// laptop's hidden Space too, so its panel is ready when it shows).
TEST_F(FocusDimmerTest, EveryFocusChangeGivesThePlanOfTheNewFocus) {
    started();
    EXPECT_EQ(recorder->state(), State::Shown);
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), *viewerWindow)}));
    EXPECT_EQ(lines, QStringList{FocusShownText});

    viewer.activate();
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), *viewerWindow)}));
    EXPECT_EQ(dimmer->contextLeads().leads().value(externalShown()), viewerWindow->number());

    // A window of the editor opens on the external display in front of the
    // viewer, which keeps the focus.
    SimWindow &palette = editor.addWindow({.title = "Palette", .frame = QRectF(1700, 200, 300, 300)});
    dimmer->windowServerChanged(true);
    dispatch().advance(0.01);
    settle();
    EXPECT_EQ(recorder->plan().last(), under(externalShown(), *viewerWindow));

    // The editor's palette takes the focus: the laptop keeps its remembered document.
    editor.activate();
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), palette)}));

    // The laptop shows its other Space: its contexts keep their keys.
    spaces().switchTo(otherSpace);
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopShown(), *document), under(laptopOther(), *hidden),
                                        under(externalShown(), palette)}));
    EXPECT_FALSE(recorder->screens()[0].current());
    EXPECT_TRUE(recorder->screens()[1].current());

    // The document moves to the external display and takes the focus.
    document->setFrame(QRectF(1800, 300, 800, 600));
    editor.focus(*document);
    dimmer->windowServerChanged(true);
    dispatch().advance(0.01);
    settle();
    EXPECT_EQ(recorder->plan(), (FDPlan{under(laptopOther(), *hidden), under(externalShown(), *document)}));
    EXPECT_EQ(lines, QStringList{FocusShownText}) << "one status line for all of it";
}

// What one tick does after a shown picture, by what changed first.
struct TickCase {
    const char *name;
    std::function<void(FocusWorld &world, LYFocusDimmer &dimmer)> arrange;
    State state; // of the panels afterwards
    QString status;
    int reads; // reads waiting on the queue
};

void PrintTo(const TickCase &c, std::ostream *out) {
    *out << c.name;
}

class TickOutcomeTest : public FocusWorld, public ::testing::WithParamInterface<TickCase> {};

QJsonObject withSettings(bool independent, const QJsonArray &excluded) {
    QJsonObject settings = FDDefaultSettings();
    settings["enabled"] = true;
    settings["independentScreens"] = independent;
    settings["excludedApplications"] = excluded;
    return settings;
}

TEST_P(TickOutcomeTest, EndsInItsOutcome) {
    const TickCase &c = GetParam();
    started();
    const int renders = recorder->renders();
    c.arrange(*this, *dimmer);
    EXPECT_EQ(recorder->state(), c.state);
    EXPECT_EQ(dimmer->statusSummary().toStdString(), c.status.toStdString());
    EXPECT_EQ(readsWaiting(), c.reads);
    EXPECT_EQ(recorder->renders(), renders) << "nothing is shown before a read comes back";
    EXPECT_EQ(dimmer->maintenance().timer()->interval(),
              c.reads ? kFDFastInterval : dimmer->maintenance().timer()->interval())
        << "the cadence follows every tick";
}

const QString Excluded = QStringLiteral("当前应用已排除或没有可用窗口，已撤下遮罩");
const QString Confirming = QStringLiteral("正在确认系统桌面归属…");
const QString Locked = QStringLiteral("锁屏或休眠期间已撤下遮罩");

INSTANTIATE_TEST_SUITE_P(
    Table, TickOutcomeTest,
    ::testing::Values(
        TickCase{"ReadStarted", [](auto &, auto &d) { d.windowGeometryDidChange(); }, State::Shown, FocusShownText, 1},
        TickCase{"BusyWhileAReadIsInFlight",
                 [](auto &, auto &d) {
                     d.windowGeometryDidChange();
                     d.windowGeometryDidChange();
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"PausedWithoutSpaces",
                 [](auto &w, auto &d) {
                     w.spaces().setAvailable(false);
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, "当前系统桌面接口不可用，专注遮罩已暂停", 0},
        TickCase{"PausedWhileLocked",
                 [](auto &w, auto &d) {
                     w.desktop().session().lockScreen();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"PausedForAnotherUser",
                 [](auto &w, auto &d) {
                     w.desktop().session().switchToOtherUser();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"PausedWithoutAccessibility",
                 [](auto &w, auto &d) {
                     w.desktop().setAccessibilityTrusted(false);
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, "辅助功能未授权，已撤下遮罩", 0},
        TickCase{"APauseWinsOverTheHold",
                 [](auto &w, auto &d) {
                     d.setWindowSwitcherActive(true);
                     w.desktop().session().lockScreen();
                     d.windowGeometryDidChange();
                 },
                 State::Hidden, Locked, 0},
        TickCase{"Disabled",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().setEnabled(false, &error));
                 },
                 State::Withdrawn, "专注遮罩已关闭", 0},
        TickCase{"HeldWithoutAPreview", [](auto &, auto &d) { d.setWindowSwitcherActive(true); }, State::Shown,
                 FocusShownText, 0},
        TickCase{"PreviewedWindowIsRead",
                 [](auto &w, auto &d) {
                     d.setWindowSwitcherActive(true);
                     d.setWindowSwitcherPreviewWindow(w.viewerWindow->number(), w.viewer.pid());
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"WithdrawnWithoutAFrontApplication",
                 [](auto &w, auto &) {
                     w.editor.hide();
                     w.dispatch().runUntilIdle();
                     w.dispatch().drain(LYFocusDimmer::kReadQueueLabel); // the hidden owner's state goes
                 },
                 State::Withdrawn, Excluded, 0},
        TickCase{"WithdrawnWhenExcludedOnSharedScreens",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().commit(withSettings(false, {"com.one"}), &error));
                 },
                 State::Withdrawn, Excluded, 0},
        TickCase{"ExclusionIsLeftToThePlanOnIndependentScreens",
                 [](auto &, auto &d) {
                     LYError error;
                     ASSERT_TRUE(d.store().commit(withSettings(true, {"com.one"}), &error));
                 },
                 State::Shown, FocusShownText, 1},
        TickCase{"WaitingForTheDesktopsWhileScreensRemain",
                 [](auto &w, auto &d) {
                     w.spaces().answerTopology(QVariantList{});
                     d.windowGeometryDidChange();
                 },
                 State::Shown, Confirming, 0},
        TickCase{"HiddenWithoutAnyScreen",
                 [](auto &w, auto &) {
                     w.desktop().removeDisplay(w.external);
                     w.desktop().removeDisplay(w.laptop);
                     w.dispatch().runUntilIdle();
                 },
                 State::Hidden, Confirming, 0}),
    [](const ::testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

} // namespace
