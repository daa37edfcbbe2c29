#include "app/QYEngineRestore.h"
#include "app/QYWorkspaceAssembly.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYEchoedText.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYWindowStoring.h"
#include "platform/sim/SimWindow.h"
#include "scenarios/DockPreviewScenarioFixture.h"
#include "support/LYDrawnText.h"
#include "support/LYTestFiles.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// Names other programs give their applications and windows, echoed into the
// run log and into alerts as escapes: a right-to-left override there would
// mirror the rest of the line, a line separator break it in two, and escape
// and bell would reach a terminal as they are.
const struct {
    const char *what;
    QString name;
    QString echoed;
} hostile[] = {
    {"right-to-left override", QString::fromUtf8("报告\u202Etxt.exe"), QStringLiteral("报告\\u202Etxt.exe")},
    {"line separator", QString::fromUtf8("上\u2028下"), QStringLiteral("上\\u2028下")},
    {"escape and bell", QStringLiteral("a\x1b[2Jb\x07"), QStringLiteral("a\\u001B[2Jb\\u0007")},
};

// One application per name, its one window titled with the name too, kept in
// the Dock and listed in the app switcher with a reserved direct shortcut
// (the switcher's health line names it).
class EchoedNamesScenarioTest : public DockPreviewScenarioFixture {
  protected:
    EchoedNamesScenarioTest()
        : DockPreviewScenarioFixture(
              [](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }) {
        const char *reservedKeys[] = {"Q", "W", "M"};
        QList<SimApplicationSpec> dock;
        QJsonArray entries;
        for (int i = 0; i < 3; ++i) {
            const QString bundleID = QStringLiteral("com.example.hostile%1").arg(i);
            SimApplication &app =
                desktop().launchApplication({.bundleID = bundleID, .name = hostile[i].name});
            windows[i] =
                &app.addWindow({.title = hostile[i].name, .frame = QRectF(100 + 200 * i, 100, 600, 400)});
            dock.append({.bundleID = bundleID, .name = hostile[i].name});
            entries.append(QJsonObject{{"bundleID", bundleID},
                                       {"name", hostile[i].name},
                                       {"path", QStringLiteral("/Applications/Hostile%1.app").arg(i)},
                                       {"key", reservedKeys[i]},
                                       {"shortcutModifiers", 0x100000}});
        }
        QJsonObject switcher = LYDefaultSwitcherSettings();
        switcher["mode"] = LYModeCustom;
        switcher["directShortcutsEnabled"] = true;
        switcher["applications"] = entries;
        LYWriteTestFile(LYDataFile("switcher.json"), QJsonDocument(switcher).toJson());
        launch(dock);
    }

    QStringList runLog() { return logged(delegate_, true); }

    SimWindow *windows[3] = {};
};

TEST_F(EchoedNamesScenarioTest, NamesFromOtherProgramsReachTheRunLogAndAlertsEscaped) {
    // The Dock preview opens on each icon: its start and its first frame.
    for (int i = 0; i < 3; ++i) {
        moveTo(icon(QStringLiteral("com.example.hostile%1").arg(i)).center(), 0.5);
        ASSERT_TRUE(preview().isVisible()) << hostile[i].what;
        moveTo(QPointF(700, 600), 1);
    }
    // All windows stored, then restored onto windows that ignore every move.
    alerts().answerNextAlert(0);
    delegate_.performAction("storeAll");
    runWork();
    for (SimWindow *window : windows) {
        window->setFrame(QRectF(50, 500, 300, 200));
        window->setIgnoresWrites(true);
    }
    delegate_.performAction("restoreAll");
    runWork();
    // Each window picked as the active one and stored again.
    QYWindowStoring &storing = delegate_.workspace()->storing();
    for (int i = 0; i < 3; ++i) {
        desktop().application(windows[i]->pid())->activate();
        alerts().answerNextAlert(0);
        storing.storeActiveWindow();
        dispatch().advance(5);
        settle();
        alerts().answerNextAlert(0);
        runWork(); // the read, then the question
        runWork(); // the store
    }

    // Each name is escaped and kept to itself, in the run log as in alerts.
    const QStringList lines = runLog();
    for (const QString &line : lines)
        EXPECT_EQ(LYLayoutCharacters(line), QString())
            << "raw in the run log: " << LYEchoedText(line).toStdString();
    const QList<LYAlert> shown = alerts().shownAlerts();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(hostile[i].what);
        const QString isolated = QYIsolatedName(hostile[i].name);
        ASSERT_EQ(isolated, QChar(0x2068) + hostile[i].echoed + QChar(0x2069));
        const auto count = [&](const QString &text) { return lines.filter(text).size(); };
        EXPECT_EQ(count(QStringLiteral("Dock 预览：开始准备 %1 Dock预览").arg(isolated)), 1);
        EXPECT_EQ(count(QStringLiteral("Dock 预览：%1 预览首帧 ").arg(isolated)), 1);
        EXPECT_EQ(count(QStringLiteral("%1 · %1：").arg(isolated)), 1) << "the failed restore";
        EXPECT_EQ(count(QStringLiteral("已更新 %1 的活动窗口到“").arg(isolated)), 1);
        EXPECT_GE(count(QStringLiteral("%1：⌘").arg(isolated)), 1) << "the direct shortcut left off";
        const auto asked = std::count_if(shown.begin(), shown.end(), [&](const LYAlert &alert) {
            return alert.message.contains(QStringLiteral("覆盖“%1”的窗口状态到“").arg(isolated)) &&
                   alert.detail.startsWith(QStringLiteral("窗口：%1\n").arg(isolated));
        });
        EXPECT_EQ(asked, 1);
    }
}

} // namespace
