/*
 * Walks through the whole use of the engine with three applications: the current windows are
 * stored as a layout, moved to one common frame and restored from it. The second round reuses the
 * same profile under harder conditions, so the differences in the report come from the settings
 * and the browser's minimum size alone.
 */
#include "DesktopFixture.h"

#include "base/QYIsolatedName.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class RestoreScenario : public DesktopFixture {};

} // namespace

// Three applications on two displays: store them, move them away, put them
// back; then again with one application excluded and one window that refuses
// its size.
TEST_F(RestoreScenario, StoreMoveAwayRestore) {
    plugTwoDisplays();
    SimWindow &editor = launch("com.example.editor", "Editor")
                            .addWindow({.title = "main.cpp", .frame = QRectF(40, 60, 1200, 800)});
    SimWindow &browser = launch("com.example.browser", "Browser")
                             .addWindow({.title = "Docs", .frame = QRectF(1700, 100, 1600, 1000)});
    SimWindow &chat =
        launch("com.example.chat", "Chat").addWindow({.title = "Team", .frame = QRectF(2900, 500, 500, 700)});
    // Read back from the windows and kept apart, as the frames are changed below.
    const QRectF editorHome = editor.frame(), browserHome = browser.frame(), chatHome = chat.frame();

    LYError error;
    ASSERT_EQ(onOperations([&] { return engine().storeAllWindows(&error); }), 3)
        << error.description.toStdString();
    ASSERT_EQ(engine().profiles().size(), 1);
    const QJsonObject profile = engine().profiles().at(0).toObject();
    // A new layout is named after the number of displays connected.
    EXPECT_EQ(profile.value("name"), "2 台显示器");
    EXPECT_EQ(profile.value("windows").toArray().size(), 3);

    for (SimWindow *window : {&editor, &browser, &chat})
        window->setFrame(QRectF(300, 300, 640, 480));
    // The profile is held as a value, so both restores below work from the same rules.
    const std::optional<QJsonObject> current = engine().currentProfile(false);
    ASSERT_TRUE(current);
    RestoreReport report = onOperations([&] { return engine().restoreProfile(*current, 0, "manual"); });
    EXPECT_EQ(report.restored, 3);
    EXPECT_EQ(report.failed + report.unmatched + report.skipped, 0);
    EXPECT_EQ(report.interrupted, false);
    EXPECT_EQ(editor.frame(), editorHome);
    EXPECT_EQ(browser.frame(), browserHome);
    EXPECT_EQ(chat.frame(), chatHome);

    engine().settings().insert("excludedApplications", QJsonArray{"com.example.chat"});
    // The stored size is 1600×1000, which the browser can no longer take. It reaches its position
    // but stays at 1800×1100, and the editor is left as the one window restored.
    browser.setMinimumSize(QSizeF(1800, 1100));
    for (SimWindow *window : {&editor, &browser, &chat})
        window->setFrame(QRectF(300, 300, 640, 480));
    report = onOperations([&] { return engine().restoreProfile(*current, 0, "manual"); });
    EXPECT_EQ(report.restored, 1);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.unmatched + report.skipped, 0) << "an excluded application is not even counted";
    EXPECT_EQ(report.errors,
              QStringList{QYIsolatedName("Browser") + " · " + QYIsolatedName("Docs") +
                          "：系统未确认目标位置或尺寸（大小错误 0，位置错误 0；实际 1700,100 / "
                          "1800×1100；目标 1700,100 / 1600×1000）"});
    EXPECT_EQ(editor.frame(), editorHome);
    EXPECT_EQ(chat.frame(), QRectF(300, 300, 640, 480));
}
