/*
 * Drives a QYHelpWindow through its button and a key event to check that closing hides it, reports
 * once through onClose and keeps its position.
 */
#include "app/QYHelpWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct HelpWindowTest : ::testing::Test {
    HelpWindowTest() {
        window.onClose = [this] { ++pagesShown; };
    }
    QYHelpWindow window;
    int pagesShown = 0;
};

} // namespace

TEST_F(HelpWindowTest, ReopensWhereTheUserLeftIt) {
    window.present();
    window.move(140, 90);
    // findChild gives the first push button found, so this relies on the start button being that
    // one.
    window.findChild<QPushButton *>()->click(); // "开始使用"
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pagesShown, 1) << "the workspace page comes forward again";

    window.present();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), QPoint(140, 90));
}

TEST_F(HelpWindowTest, EscapeInTheGuideHidesTheWindow) {
    window.present();
    auto *guide = window.findChild<QPlainTextEdit *>();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isReadOnly());
    EXPECT_EQ(guide->toPlainText(), QYHelpWindow::guideText());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers straight to the guide and returns after handling, so no focus or event
    // loop is needed.
    QCoreApplication::sendEvent(guide, &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pagesShown, 1);
}
