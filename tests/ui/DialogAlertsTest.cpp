#include "support/LYWhileModal.h"
#include "ui/QYDialogAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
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

} // namespace
