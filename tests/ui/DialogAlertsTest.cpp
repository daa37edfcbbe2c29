#include "support/LYWhileModal.h"
#include "ui/QYDialogAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DialogAlertsTest, SheetCarriesTheAccessoryBetweenTextAndButtonsAndGivesItBack) {
    QWidget window;
    window.resize(500, 300);
    window.show();
    QLineEdit field(QStringLiteral("布局一"));
    bool looked = false;
    LYWhileModal([&](QMessageBox &box) {
        looked = true;
        EXPECT_EQ(box.windowModality(), Qt::WindowModal);
        EXPECT_EQ(box.parentWidget(), &window);
        EXPECT_EQ(box.text(), "重命名显示布局");
        EXPECT_TRUE(box.isAncestorOf(&field));
        EXPECT_TRUE(field.isVisible());
        const QDialogButtonBox *buttons = box.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_LT(field.mapTo(&box, QPoint()).y(), buttons->mapTo(&box, QPoint()).y());
        EXPECT_NE(LYAlertButton(box, "取消"), nullptr);
        ASSERT_NE(LYAlertButton(box, "保存"), nullptr);
        LYAlertButton(box, "保存")->click();
    });

    QYDialogAlerts alerts;
    const int answer = alerts.runModal(LYAlert{.message = QStringLiteral("重命名显示布局"),
                                               .buttons = {QStringLiteral("保存"), QStringLiteral("取消")},
                                               .accessoryView = &field,
                                               .sheetWindow = &window});
    EXPECT_TRUE(looked);
    EXPECT_EQ(answer, 0);
    // The caller's field outlives the alert, with the text typed into it.
    EXPECT_EQ(field.parentWidget(), nullptr);
    EXPECT_EQ(field.text(), "布局一");
}

// A view laid out by hand offers no size of its own: it keeps the size its
// owner gave it, as the privacy policy's text does, and is given back as it came.
TEST(DialogAlertsTest, AnAccessoryLaidOutByHandKeepsItsSize) {
    QWidget accessory;
    accessory.resize(500, 320);
    QPlainTextEdit text(&accessory);
    text.setGeometry(0, 0, 500, 320);
    QSize seen;
    LYWhileModal([&](QMessageBox &box) {
        EXPECT_TRUE(text.isVisible());
        seen = accessory.size();
        box.reject();
    });
    QYDialogAlerts alerts;
    alerts.runModal(LYAlert{.message = QStringLiteral("岚页隐私政策"),
                            .buttons = {QStringLiteral("关闭")},
                            .accessoryView = &accessory});
    EXPECT_EQ(seen, QSize(500, 320));
    EXPECT_EQ(accessory.minimumSize(), QSize(0, 0));
}

TEST(DialogAlertsTest, DismissedWithoutAButtonAnswersTheLastOne) {
    LYWhileModal([](QMessageBox &box) {
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        box.reject();
    });
    QYDialogAlerts alerts;
    EXPECT_EQ(alerts.runModal(LYAlert{.message = QStringLiteral("导入布局备份？"),
                                      .buttons = {QStringLiteral("继续"), QStringLiteral("取消")}}),
              1);
}

// Titled with the program's name, wide enough that a short text keeps to a
// line or two, and owned by the main window while that is shown, so that it
// stays in front of it rather than becoming a window of its own.
TEST(DialogAlertsTest, AlertBelongsToTheShownMainWindowAndIsWideEnough) {
    QWidget mainWindow;
    QYDialogAlerts alerts;
    alerts.mainWindow = [&] { return &mainWindow; };
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "main window shown" : "main window closed");
        mainWindow.setVisible(shown);
        LYWhileModal([&](QMessageBox &box) {
            EXPECT_EQ(box.windowTitle(), QGuiApplication::applicationDisplayName());
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(box.parentWidget(), shown ? &mainWindow : nullptr);
            EXPECT_GE(box.width(), QYDialogAlerts::kTextWidth);
            const auto *detail = box.findChild<QLabel *>("qt_msgbox_informativelabel");
            ASSERT_NE(detail, nullptr);
            EXPECT_LE(detail->height(), 3 * detail->fontMetrics().lineSpacing()) << "wrapped line by line";
            box.reject();
        });
        alerts.runModal(LYAlert{.message = QStringLiteral("操作尚未完成"),
                                .detail = QStringLiteral("请等待本次保存或恢复结束后再退出。"),
                                .buttons = {QStringLiteral("好")}});
    }
}

// Started from a launcher, the program's working folder is "/": a file panel
// that names no folder opens in the home folder, and once a file has been
// chosen, in the folder it was chosen in, whether the next panel saves or opens.
TEST(DialogAlertsTest, FilePanelsStartAtHomeThenWhereTheLastFileWasChosen) {
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent("/"));
    QTemporaryDir chosenFolder;
    const QString chosen = chosenFolder.path() + "/岚页布局备份.json";
    QYDialogAlerts alerts;
    QStringList startedIn;
    const auto answer = [&](const QString &file) {
        LYWhileModal<QFileDialog>([&startedIn, file](QFileDialog &panel) {
            startedIn << panel.directory().absolutePath();
            if (file.isEmpty())
                return panel.reject();
            panel.selectFile(file);
            static_cast<QDialog &>(panel).accept(); // as the button does: the file is checked
        });
    };
    answer({});
    EXPECT_EQ(alerts.runOpenPanel(LYOpenPanel{}), QStringList());
    answer(chosen);
    EXPECT_EQ(alerts.runSavePanel(LYSavePanel{.suggestedName = "岚页布局备份.json"}), chosen);
    answer({});
    alerts.runOpenPanel(LYOpenPanel{});
    EXPECT_EQ(startedIn, (QStringList{QDir::homePath(), QDir::homePath(), chosenFolder.path()}));
    QDir::setCurrent(working);
}

} // namespace
