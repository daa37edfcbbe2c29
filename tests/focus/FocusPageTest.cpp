#include "focus/FocusWorld.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/QYFont.h"
#include "ui/QYStepSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

// The page of a dimmer whose stored settings are the defaults with a custom
// duration of 0.20095703125 s, as the user left them.
class FocusPageTest : public FocusWorld {
  protected:
    FocusPageTest() {
        QJsonObject settings = FDDefaultSettings();
        settings["animation"] = 0.20095703125;
        writeSettings(true, settings);
        stored = LYReadTestFile(LYDataFile(LYFocusFileName));
        started();
        host.resize(900, 1000);
        dimmer->embeddedViewForWindow(&host);
    }
    FDSettingsPage &page() { return dimmer->page(); }
    QJsonObject file() {
        return QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYFocusFileName))).object();
    }
    void choose(QComboBox *popup, int item) {
        popup->setCurrentIndex(item);
        popup->activated(item);
    }

    QByteArray stored;
    QWidget host;
};

// Opening the page writes nothing and reads back exactly what is stored; a
// change of another control keeps the custom duration byte for byte.
TEST_F(FocusPageTest, UntouchedValuesSurviveEveryOtherControl) {
    EXPECT_EQ(LYReadTestFile(LYDataFile(LYFocusFileName)), stored);
    EXPECT_EQ(page().configurationFromControls(), dimmer->store().configuration());
    EXPECT_EQ(page().speedPopup->currentIndex(), 4) << "自定义时长";
    EXPECT_EQ(page().intensityLabel->text(), "65%");
    EXPECT_EQ(page().animationLabel->text(), "0.20 / 0.15 秒");

    choose(page().multiPopup, 1);
    const QByteArray written = LYReadTestFile(LYDataFile(LYFocusFileName));
    EXPECT_TRUE(written.contains("0.20095703125")) << written.constData();
    EXPECT_EQ(file()["multiFocus"], QJsonValue(true)) << "a genuine Boolean";
    QJsonObject expected = QJsonDocument::fromJson(stored).object();
    expected["multiFocus"] = true;
    EXPECT_EQ(file(), expected) << "nothing else moved";

    // Direct switching writes 0 and disables the speed; smooth again brings
    // the custom duration back.
    choose(page().effectPopup, 0);
    EXPECT_EQ(file()["animation"].toDouble(), 0);
    EXPECT_FALSE(page().speedPopup->isEnabled());
    EXPECT_FALSE(page().animationSlider->isEnabled());
    choose(page().effectPopup, 1);
    EXPECT_EQ(file()["animation"].toDouble(), 0.20095703125);
}

// The presets write their value itself and lock the slider; the custom item
// frees it, and a moved knob writes its step while the pop-up stays.
TEST_F(FocusPageTest, SpeedPresetsWriteTheirDurations) {
    const struct {
        int item;
        double animation;
        const char *label;
    } cases[] = {{0, 0.14, "0.14 / 0.10 秒"},
                 {1, 0.22, "0.22 / 0.16 秒"},
                 {2, 0.32, "0.32 / 0.22 秒"},
                 {3, 0.36, "0.36 / 0.32 秒"}};
    for (const auto &c : cases) {
        choose(page().speedPopup, c.item);
        EXPECT_EQ(file()["animation"].toDouble(), c.animation) << c.item;
        EXPECT_EQ(page().animationLabel->text(), c.label);
        EXPECT_FALSE(page().animationSlider->isEnabled());
        EXPECT_EQ(page().speedPopup->currentIndex(), c.item);
    }
    choose(page().speedPopup, 4);
    EXPECT_TRUE(page().animationSlider->isEnabled());
    page().animationSlider->setValue(60);
    EXPECT_EQ(file()["animation"].toDouble(), 0.6);
    EXPECT_EQ(page().speedPopup->currentIndex(), 4);
    EXPECT_EQ(page().animationLabel->text(), "0.60 / 0.44 秒");
}

// The list is trimmed, emptied of blanks and repeats; an identifier the
// store refuses leaves the file alone and the text as typed.
TEST_F(FocusPageTest, ExclusionsAreCleanedOrRefusedWithTheTextKept) {
    page().exclusionsEditor->setPlainText(" com.a \n\ncom.b\ncom.a");
    page().saveExclusions();
    EXPECT_EQ(file()["excludedApplications"].toArray(), (QJsonArray{"com.a", "com.b"}));
    EXPECT_EQ(page().exclusionsEditor->toPlainText(), "com.a\ncom.b");

    const QByteArray before = LYReadTestFile(LYDataFile(LYFocusFileName));
    page().exclusionsEditor->setPlainText("com.x y");
    page().saveExclusions();
    EXPECT_EQ(LYReadTestFile(LYDataFile(LYFocusFileName)), before);
    EXPECT_EQ(page().exclusionsEditor->toPlainText(), "com.x y");
    ASSERT_FALSE(desktop().alerts().shownAlerts().isEmpty());
    EXPECT_EQ(desktop().alerts().shownAlerts().last().message, "专注遮罩");
}

// The identifiers are written in the 12 pt system font, as the page's other
// small texts.
TEST_F(FocusPageTest, TheExclusionsEditorWritesInTheTwelvePointSystemFont) {
    const QFont written = page().exclusionsEditor->document()->defaultFont();
    EXPECT_EQ(written.pixelSize(), 12);
    EXPECT_EQ(written.family(), QYSystemFont(12).family());
}

// The chooser adds the bundles' identifiers to the stored list, skipping
// what is not an application and what is listed, and replaces unsaved text.
// Its panel and alerts are sheets on the workspace window while it shows.
TEST_F(FocusPageTest, ChosenApplicationsJoinTheStoredExclusions) {
    SimWorkspace &workspace = desktop().workspace();
    workspace.installApplication({.bundleID = "com.example.bee", .name = "Bee"});
    workspace.installApplication(
        {.bundleID = "com.example.sea", .name = "Sea", .path = "/Applications/Sea.APP"});
    workspace.installApplication({.bundleID = "", .name = "Blank"});
    page().exclusionsEditor->setPlainText("com.example.typed");
    host.show();
    SimAlerts &panels = desktop().alerts();
    panels.answerNextOpenPanel(
        {"/Applications/Bee.app", "/Applications/Sea.APP", "/Applications/Blank.app", "/tmp/bee.txt"});
    page().addExcludedApp();
    const auto *panel = std::get_if<LYOpenPanel>(&panels.shown().last());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message, "选择在前台时暂停专注遮罩的应用");
    EXPECT_EQ(panel->directory, "/Applications");
    EXPECT_TRUE(panel->allowsMultipleSelection);
    EXPECT_FALSE(panel->canChooseDirectories);
    EXPECT_EQ(panel->sheetWindow, &host);
    const QJsonArray both{"com.example.bee", "com.example.sea"};
    EXPECT_EQ(file()["excludedApplications"].toArray(), both);
    EXPECT_EQ(page().exclusionsEditor->toPlainText(), "com.example.bee\ncom.example.sea");

    panels.answerNextOpenPanel({"/Applications/Bee.app"});
    page().addExcludedApp();
    EXPECT_EQ(file()["excludedApplications"].toArray(), both) << "listed once";
    const qsizetype shown = panels.shown().size();
    page().addExcludedApp(); // cancelled
    EXPECT_EQ(panels.shown().size(), shown + 1);
    EXPECT_EQ(file()["excludedApplications"].toArray(), both);
    EXPECT_TRUE(panels.shownAlerts().isEmpty());
}

// A full list refuses the chosen application: the file stays, the store's
// text is shown as a sheet on the workspace window, and modal once hidden.
TEST_F(FocusPageTest, AChoiceTheStoreRefusesIsAlerted) {
    QJsonObject settings = FDDefaultSettings();
    QJsonArray full;
    for (int i = 0; i < 200; ++i)
        full.append(QStringLiteral("com.example.app%1").arg(i));
    settings["excludedApplications"] = full;
    ASSERT_TRUE(dimmer->store().commit(settings, nullptr));
    const QByteArray before = LYReadTestFile(LYDataFile(LYFocusFileName));
    desktop().workspace().installApplication({.bundleID = "com.example.bee", .name = "Bee"});
    host.show();
    SimAlerts &panels = desktop().alerts();
    panels.answerNextOpenPanel({"/Applications/Bee.app"});
    page().addExcludedApp();
    EXPECT_EQ(LYReadTestFile(LYDataFile(LYFocusFileName)), before);
    ASSERT_EQ(panels.shownAlerts().size(), 1);
    const LYAlert alert = panels.shownAlerts().last();
    EXPECT_EQ(alert.message, "专注遮罩");
    EXPECT_EQ(alert.detail, "专注设置格式无效，未保存。");
    EXPECT_EQ(alert.sheetWindow, &host);

    host.hide();
    panels.answerNextOpenPanel({"/Applications/Bee.app"});
    page().addExcludedApp();
    ASSERT_EQ(panels.shownAlerts().size(), 2);
    EXPECT_EQ(panels.shownAlerts().last().sheetWindow, nullptr);
}

// The check box turns it off and on through the store.
TEST_F(FocusPageTest, TheCheckBoxTogglesTheDimmer) {
    EXPECT_TRUE(page().enabledButton->isChecked());
    page().enabledButton->click();
    EXPECT_FALSE(dimmer->isEnabled());
    EXPECT_EQ(file()["enabled"], QJsonValue(false));
    EXPECT_EQ(page().statusLabel->text(), "专注遮罩已关闭");
}

} // namespace
