#include "app/QYEngineRestore.h"
#include "app/QYRestoreOrchestrator.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcher.h"
#include "base/LYPaths.h"
#include "focus/LYFocusDimmer.h"
#include "input/LYEventHub.h"
#include "layouts/QYEngine.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindow.h"
#include "quicklayout/LYQuickLayout.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

constexpr quint32 ControlOption = 4096 | 2048;
constexpr quint32 LeftArrow = 123, DownArrow = 125, UpArrow = 126;

// The program as it starts, with a quick-layout store of three bindings, on a
// built-in display whose Dock takes 70 points at the bottom and an external
// display beside it.
class QuickLayoutScenarioTest : public DelegateScenarioFixture {
  protected:
    QuickLayoutScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .name = "内建显示器",
                              .uuid = "BUILT-IN",
                              .reserved = QMarginsF(0, 25, 0, 70)});
        desktop().addDisplay({.bounds = QRectF(1512, 0, 2560, 1440), .name = "LG", .uuid = "EXTERNAL"});
        SimApplication &editor = desktop().launchApplication({"com.example.editor", "Editor"});
        window = &editor.addWindow({.title = "文稿", .frame = Start});
        const auto binding = [](quint32 keyCode) {
            return QJsonObject{{"keyCode", int(keyCode)}, {"modifiers", int(ControlOption)}};
        };
        LYWriteTestFile(LYDataFile("quick-layout.json"),
                        QJsonDocument(QJsonObject{{"version", 1},
                                                  {"bindings", QJsonObject{{"left", binding(LeftArrow)},
                                                                           {"previous", binding(UpArrow)},
                                                                           {"cycle", binding(DownArrow)}}},
                                                  {"regions", QJsonArray()}})
                            .toJson());
        delegate.applicationDidFinishLaunching();
        // The workspace window came up in front; the editor is brought back.
        editor.activate();
        dispatch().runUntilIdle();
    }
    ~QuickLayoutScenarioTest() override { delegate.applicationWillTerminate(); }

    void press(quint32 keyCode) {
        hotKeys.press(keyCode, ControlOption);
        hotKeys.release(keyCode, ControlOption);
    }
    void runAction() {
        dispatch().drain(LYQuickLayout::kQueueLabel);
        dispatch().runUntilIdle();
    }
    QStringList quickLayoutLines() { return logged(delegate).filter(QStringLiteral("快捷布局：")); }
    // The focus dimmer takes a fresh focus cache exactly when it hears that a window moved.
    const FDFocusCache *focusCache() { return delegate.focusDimmer()->focusCache().get(); }

    const QRectF Start{200, 150, 700, 500};
    SimWindow *window = nullptr;
    QYAppDelegate delegate{[](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }};
};

TEST_F(QuickLayoutScenarioTest, ALeftHalfPressMovesTheFocusedWindowAndAPreviousPressPutsItBack) {
    const FDFocusCache *before = focusCache();
    press(LeftArrow);
    runAction();
    EXPECT_EQ(window->frame(), QRectF(0, 25, 756, 887)) << "the left half of the area above the Dock";
    EXPECT_EQ(quickLayoutLines(), QStringList{"快捷布局：已应用：左半屏"});
    EXPECT_NE(focusCache(), before) << "the focus dimmer heard of the move";

    before = focusCache();
    press(UpArrow);
    runAction();
    EXPECT_EQ(window->frame(), Start);
    EXPECT_NE(focusCache(), before);
    EXPECT_EQ(quickLayoutLines().last(), "快捷布局：已应用：恢复上一次位置与大小");

    // The other features' editors learn that the combination is taken.
    EXPECT_EQ(delegate.conflicts().forGeneralSettings(LeftArrow, ControlOption),
              "已分配给窗口布局“左半屏”。");
}

TEST_F(QuickLayoutScenarioTest, PressesAreDroppedSilentlyWhileARestoreRunsOrASheetIsUp) {
    LYError error;
    int stored = 0;
    delegate.workQueue()->async([&] { stored = delegate.engine()->storeAllWindows(&error); });
    runWork();
    ASSERT_GT(stored, 0) << error.description.toStdString();

    const FDFocusCache *before = focusCache();
    delegate.restore()->restore(std::nullopt, 0, QStringLiteral("manual"));
    ASSERT_TRUE(delegate.state().busy);
    press(LeftArrow);
    runAction();
    EXPECT_EQ(window->frame(), Start);
    runWork();
    ASSERT_FALSE(delegate.state().busy);

    QDialog sheet(delegate.workspace()->workspace().window());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    press(LeftArrow);
    runAction();
    EXPECT_EQ(window->frame(), Start);
    EXPECT_TRUE(quickLayoutLines().isEmpty());
    EXPECT_EQ(focusCache(), before);
    sheet.hide();

    press(LeftArrow);
    runAction();
    EXPECT_EQ(window->frame(), QRectF(0, 25, 756, 887));
}

TEST_F(QuickLayoutScenarioTest, NineFastPressesKeepAtMostEightWaiting) {
    press(LeftArrow);
    for (int i = 0; i < 9; ++i)
        press(DownArrow);
    EXPECT_EQ(delegate.quickLayout()->pendingRequests().size(), 8u);
    do
        runAction();
    while (dispatch().pendingCount(LYQuickLayout::kQueueLabel) > 0);
    EXPECT_EQ(quickLayoutLines().size(), 9) << "the press that came first and the eight that waited";
    // Left, then eight cycles: maximize, right, left, maximize, right, left, maximize, right.
    EXPECT_EQ(window->frame(), QRectF(756, 25, 756, 887));
}

// The app bar's combination is ⌃⌥ too: holding it opens the bar's chord, and a
// quick-layout key pressed within it goes to the quick layout and ends the
// chord, so no bar comes up while the modifiers stay down.
TEST_F(QuickLayoutScenarioTest, AKeyPressedWithinTheAppBarsChordGoesToTheQuickLayout) {
    dispatch().advance(1);
    LYAppSwitcher &switcher = *delegate.switcher();
    ASSERT_TRUE(switcher.hub().eventTapReady());
    constexpr quint64 Held = LYEventFlagControl | LYEventFlagOption;
    events.inject(SimFlagsChanged(Held));
    ASSERT_TRUE(switcher.appBar().chordHeld());
    events.inject(SimKeyDown(LeftArrow, Held));
    events.inject(SimKeyUp(LeftArrow, Held));
    dispatch().advance(1);
    runAction();
    EXPECT_EQ(window->frame(), QRectF(0, 25, 756, 887));
    EXPECT_EQ(quickLayoutLines(), QStringList{"快捷布局：已应用：左半屏"});
    EXPECT_FALSE(switcher.appBar().chordHeld());
    EXPECT_FALSE(switcher.appBar().panelVisible());

    // Another press with the modifiers still down: neither opens the bar.
    events.inject(SimKeyDown(UpArrow, Held));
    events.inject(SimKeyUp(UpArrow, Held));
    dispatch().advance(1);
    runAction();
    EXPECT_EQ(window->frame(), Start);
    EXPECT_FALSE(switcher.appBar().chordHeld());
    events.inject(SimFlagsChanged(0));
}

TEST_F(QuickLayoutScenarioTest, QuittingGivesTheHotKeysBack) {
    ASSERT_TRUE(hotKeys.registrationFor(LeftArrow, ControlOption));
    delegate.applicationWillTerminate();
    EXPECT_FALSE(hotKeys.registrationFor(LeftArrow, ControlOption));
    EXPECT_FALSE(delegate.focusDimmer()->started());
}

} // namespace
