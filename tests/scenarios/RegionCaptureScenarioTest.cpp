/*
 * Drives the running program through one region's whole life: a window's frame is sampled in the
 * picker, edited, bound to a hot key, written to the quick-layout file and then applied to another
 * application's window. The fixture writes the starting file and launches the delegate, so the
 * test body finds the program already running. Work queued by a click or key press is run by hand
 * through the dispatch calls, which therefore have to come before the checks that depend on it.
 */
#include "app/FakeFeature.h"
#include "app/QYEngineRestore.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "base/LYPaths.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"
#include "quicklayout/LYQuickLayout.h"
#include "quicklayout/LYRegionTemplatePicker.h"
#include "quicklayout/QLPageView.h"
#include "quicklayout/QLRegionEditor.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "ui/QYLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr quint32 ControlCommand = 4096 | 256;
// The hot key is pressed by this code, while the editor is given the letter "R"; both must name
// the same key or the press reaches no binding.
constexpr quint32 KeyR = 15;

// The program as it starts with two places and a region "阅读" bound, on a
// built-in display whose Dock takes 70 points; Editor's window is placed as
// the user wants the region, Notes' window elsewhere.
class RegionCaptureScenarioTest : public DelegateScenarioFixture {
  protected:
    RegionCaptureScenarioTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .name = "内建显示器",
                              .uuid = "BUILT-IN",
                              .reserved = QMarginsF(0, 25, 0, 70)});
        SimApplication &editor = desktop().launchApplication({"com.example.editor", "Editor"});
        template_ = &editor.addWindow({.title = "文稿", .frame = QRectF(100, 75, 1210, 756)});
        notesApp = &desktop().launchApplication({"com.example.notes", "Notes"});
        notes = &notesApp->addWindow({.title = "便签", .frame = QRectF(400, 300, 500, 400)});
        const auto bound = [](quint32 keyCode, const QString &label) {
            return QJsonObject{
                {"keyCode", int(keyCode)}, {"modifiers", int(ControlCommand)}, {"label", label}};
        };
        // The screen rectangle is the display without its reserved margins: y starts at 25 and the
        // height is 982 - 25 - 70 = 887. The region is half as wide and centred: (1512 - 756) / 2
        // = 378.
        const QJsonObject reading{
            {"id", "READING"},
            {"name", "阅读"},
            {"scope", "active"},
            {"bundleID", "com.example.reader"},
            {"title", ""},
            {"displayID", "BUILT-IN"},
            {"placement", "current"},
            {"rect", QJsonObject{{"x", 378}, {"y", 25}, {"width", 756}, {"height", 887}}},
            {"screen", QJsonObject{{"x", 0}, {"y", 25}, {"width", 1512}, {"height", 887}}},
            {"scale", 1}};
        // The file has to exist before the launch below, so that the program starts with these
        // bindings. The key "READING" ties its binding to the region with that id.
        LYWriteTestFile(LYDataFile("quick-layout.json"),
                        QJsonDocument(QJsonObject{{"version", 1},
                                                  {"bindings", QJsonObject{{"left", bound(123, "←")},
                                                                           {"right", bound(124, "→")},
                                                                           {"READING", bound(31, "O")}}},
                                                  {"regions", QJsonArray{reading}}})
                            .toJson());
        delegate.applicationDidFinishLaunching();
        dispatch().runUntilIdle();
    }
    ~RegionCaptureScenarioTest() override { delegate.applicationWillTerminate(); }

    QYWorkspaceWindow &workspace() { return delegate.workspace()->workspace(); }
    static QPushButton *button(QWidget *parent, const QString &title) {
        // The text must match exactly and the first match wins. Without a match the result is
        // null, which the callers here dereference unchecked, so a renamed button crashes the
        // test.
        for (QPushButton *button : parent->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
        return nullptr;
    }
    // What the user sees, for a person to look at.
    void grab(QWidget *view, const QString &name) {
        // What the event loop does before it paints: rows added to a shown
        // page are shown and laid out.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(view->grab().save(LYGrabFolder(home()) + "/ql2-" + name + ".png"));
    }
    QStringList quickLayoutLines() { return logged(delegate).filter(QStringLiteral("快捷布局：")); }

    SimWindow *template_ = nullptr;
    SimApplication *notesApp = nullptr;
    SimWindow *notes = nullptr;
    QYAppDelegate delegate{[](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); }};
};

TEST_F(RegionCaptureScenarioTest, AWindowSampledInTheEditorAndSavedWithAHotKeyPlacesTheActiveWindow) {
    // The user opens the custom layouts and samples a window.
    workspace().showSection(QYWorkspaceWindow::Layouts);
    grab(workspace().window(), "quick-page");
    workspace().setLayoutMode(1);
    auto *page = qobject_cast<QLPageView *>(workspace().layoutSubpage(1));
    ASSERT_TRUE(page);
    page->captureButton()->click();
    LYRegionTemplatePicker *picker = delegate.quickLayout()->capturePicker();
    ASSERT_TRUE(picker);
    // The picker's window list is gathered on this queue; running it and then the remaining work
    // fills the list before the search narrows it.
    dispatch().drain("local.lanye.window-catalog.ax");
    dispatch().runUntilIdle();
    picker->search()->setText("文稿");
    ASSERT_TRUE(picker->selected());
    grab(picker->panel(), "picker");
    picker->chooseButton()->click();

    // The editor shows the sampled frame; the user binds a key and saves.
    QLRegionEditor *editor = delegate.quickLayout()->regionEditor();
    ASSERT_TRUE(editor);
    // The editor counts from the top left of the usable area, not of the display: the window's y
    // of 75 less the 25 reserved at the top gives 50, while x stays 100.
    EXPECT_EQ(editor->geometryTexts(), (std::array<QString, 4>{"100", "50", "1210", "756"}));
    // ⌃⌥ belongs to the app bar: the editor says so and stays open.
    editor->keyPopup()->setCurrentText("R");
    editor->modifier(0)->setChecked(true);
    editor->modifier(1)->setChecked(true);
    button(editor, "保存并启用")->click();
    ASSERT_EQ(desktop().alerts().shownAlerts().size(), 1);
    EXPECT_EQ(desktop().alerts().shownAlerts().first().detail,
              "此组合用于唤出应用条，不能同时分配给窗口或菜单操作。请使用不同的修饰键组合。");
    EXPECT_EQ(desktop().alerts().shownAlerts().first().sheetWindow, editor);
    ASSERT_TRUE(delegate.quickLayout()->editorVisible());
    // Swapping the second modifier for the fourth turns ⌃⌥ into ⌃⌘, the combination pressed later
    // as ControlCommand.
    editor->modifier(1)->setChecked(false);
    editor->modifier(3)->setChecked(true);
    grab(editor, "editor");
    button(editor, "保存并启用")->click();
    dispatch().runUntilIdle();
    // The count still includes the earlier refusal, so 1 means that the second save raised no
    // alert.
    EXPECT_EQ(desktop().alerts().shownAlerts().size(), 1);
    EXPECT_FALSE(delegate.quickLayout()->editorVisible());
    EXPECT_EQ(quickLayoutLines().last(), "快捷布局：快捷键已保存并启用。切换到目标窗口即可使用。");
    EXPECT_EQ(page->status()->text(), "快捷键已保存并启用。切换到目标窗口即可使用。");
    const QJsonObject stored =
        QJsonDocument::fromJson(LYReadTestFile(LYDataFile("quick-layout.json"))).object();
    // "阅读" from the starting file and the new region, which is appended last; its id is read from
    // there.
    ASSERT_EQ(stored.value("regions").toArray().size(), 2);
    const QString id = stored.value("regions").toArray().last().toObject().value("id").toString();
    // The page's button for a region carries the region's id as object name, which links the shown
    // combination to the stored entry.
    EXPECT_EQ(button(page, "⌃⌘R（Super+Ctrl+R）")->objectName(), id);
    grab(workspace().window(), "region-page");

    // Another application's window, then the hot key.
    notesApp->activate();
    // The hot key acts on the active window, so the activation must have been delivered before the
    // press.
    dispatch().runUntilIdle();
    hotKeys.press(KeyR, ControlCommand);
    hotKeys.release(KeyR, ControlCommand);
    dispatch().drain(LYQuickLayout::kQueueLabel);
    dispatch().runUntilIdle();
    // Notes leaves (400, 300, 500, 400) for the sampled frame in desktop coordinates: the editor's
    // y of 50 plus the 25 at the top is 75 again.
    EXPECT_EQ(notes->frame(), QRectF(100, 75, 1210, 756));
    // No name was typed in the editor, so the log shows the one the program gave the region.
    EXPECT_EQ(quickLayoutLines().last(), "快捷布局：已应用：窗口模式 2");
    // The sampled window only lent its frame; applying the region must not move it.
    EXPECT_EQ(template_->frame(), QRectF(100, 75, 1210, 756));
}

} // namespace
