#include "app/QYAppDelegate.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYDataFileNames.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "focus/FDSettingsPage.h"
#include "focus/LYFocusDimmer.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYTestFiles.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The program with one application in the app switcher's own list,
// so that the 应用切换 page shows its key and modifier pop-ups.
class SettingsWheelScenarioTest : public DelegateScenarioFixture {
  protected:
    SettingsWheelScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        QJsonObject switcher = LYDefaultSwitcherSettings();
        switcher["mode"] = LYModeCustom;
        switcher["applications"] = QJsonArray{QJsonObject{{"bundleID", "com.example.notes"},
                                                          {"key", "N"},
                                                          {"name", "备忘录"},
                                                          {"path", "/Applications/备忘录.app"}}};
        QDir().mkpath(LYDataFolder());
        LYWriteTestFile(LYDataFile(LYSwitcherFileName), LYPrettyJson(switcher));
        delegate.applicationDidFinishLaunching();
    }
    ~SettingsWheelScenarioTest() override {
        QApplication::setActiveWindow(nullptr);
        delegate.applicationWillTerminate();
    }

    QYWorkspaceWindow &workspace() { return delegate.workspace()->workspace(); }

    // The shown page's controls that hold a setting.
    static QList<QWidget *> settingControls(QWidget *page) {
        QList<QWidget *> controls;
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (widget->isVisible() && widget->isEnabled() &&
                (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                 (qobject_cast<QAbstractSlider *>(widget) && !qobject_cast<QScrollBar *>(widget))))
                controls << widget;
        return controls;
    }
    // What the user sees of each control's setting, and what the data folder
    // holds, a line each.
    static std::string settingsNow(const QList<QWidget *> &controls) {
        QStringList seen;
        for (QWidget *control : controls)
            if (auto *box = qobject_cast<QComboBox *>(control))
                seen << box->currentText();
            else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
                seen << spin->text();
            else
                seen << QString::number(static_cast<QAbstractSlider *>(control)->value());
        const QDir data(LYDataFolder());
        for (const QString &file : data.entryList(QDir::Files | QDir::Hidden))
            seen << file + ": " + QString::fromUtf8(LYReadTestFile(data.filePath(file)));
        return seen.join('\n').toStdString();
    }
    // One notch of a mouse wheel over the control's middle, down or up.
    static void wheel(QWidget *control, int notches) {
        const QPointF at = control->rect().center();
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &event);
    }
    static QJsonObject focusFile() {
        return QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYFocusFileName))).object();
    }

    QYAppDelegate delegate{};
};

// On every page, a wheel over a pop-up, a spin box or a slider that the user
// has not given the focus leaves its setting alone: no control shows another
// value and no file of the data folder changes.
TEST_F(SettingsWheelScenarioTest, TheWheelOverAnUnfocusedControlOfAnyPageChangesNoSetting) {
    QStringList reached;
    for (int section = 0; section < QYWorkspaceWindow::SectionCount; ++section) {
        workspace().showSection(section);
        QWidget *page = workspace().page(section);
        const QList<QWidget *> controls = settingControls(page);
        const std::string before = settingsNow(controls);
        for (QWidget *control : controls)
            for (const int notches : {-1, 1}) {
                wheel(control, notches);
                ASSERT_EQ(settingsNow(controls), before)
                    << QYWorkspaceWindow::sectionTitle(section).toStdString() << ": "
                    << control->accessibleName().toStdString() << " " << control->metaObject()->className()
                    << (notches < 0 ? " down" : " up");
            }
        for (QWidget *control : controls)
            reached << control->accessibleName();
    }
    EXPECT_TRUE(reached.contains("过渡效果")) << "the 专注遮罩 page's pop-ups";
    EXPECT_TRUE(reached.contains("背景调暗强度，百分比，最高90")) << "and its sliders";
    EXPECT_TRUE(reached.contains("备忘录 的切换按键")) << "the 应用切换 list's key pop-up";
    EXPECT_TRUE(reached.contains("备忘录 的直达修饰键")) << "and its modifier pop-up";
    EXPECT_GE(reached.size(), 20) << reached.join(", ").toStdString();
}

// A pop-up the user has clicked has the focus, and then the wheel is its:
// 突出窗口 moves on to 当前应用的前置窗口, and focus.json says so.
TEST_F(SettingsWheelScenarioTest, TheWheelOverAFocusedPopUpChangesItsSetting) {
    workspace().showSection(QYWorkspaceWindow::Focus);
    QComboBox *multi = delegate.focusDimmer()->page().multiPopup;
    ASSERT_EQ(multi->currentText(), "仅当前窗口");
    QApplication::setActiveWindow(workspace().window());
    multi->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(multi->hasFocus());

    wheel(multi, -1);
    EXPECT_EQ(multi->currentText(), "当前应用的前置窗口");
    EXPECT_EQ(focusFile()["multiFocus"], QJsonValue(true));
}

} // namespace
