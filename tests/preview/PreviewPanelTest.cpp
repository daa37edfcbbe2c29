/*
 * Creates the panel from LYCreatePreviewPanel and checks how it behaves as a window on the
 * simulated desktop. The first test reads the widget's own flags while it is hidden, then shows it
 * and compares the platform's record of it. The second gives an ordinary window main status and
 * makes sure that activating the keyboard panel does not take it away.
 */
#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "preview/LYPreviewPanel.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"

#include <QCoreApplication>
#include <memory>

namespace {

using PreviewPanelTest = LYTestFixture;

TEST_F(PreviewPanelTest, BothKindsFloatAtTheStatusLevelInEverySpaceWithoutAFrame) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    for (bool keyboard : {true, false}) {
        // The panel is destroyed at the end of each pass, so the second kind is not checked
        // against the first one's window.
        std::unique_ptr<LYPreviewPanel> panel(LYCreatePreviewPanel(keyboard));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->acceptsKeyboard(), keyboard);
        EXPECT_EQ(panel->canBecomeKeyWindow(), keyboard);
        EXPECT_FALSE(panel->canBecomeMainWindow());
        // Keyboard focus only when asked for; showing never activates.
        EXPECT_EQ(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), !keyboard);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground)); // not opaque: the content draws
        EXPECT_TRUE(panel->hasMouseTracking());

        panel->setGeometry(200, 200, 420, 300);
        panel->setWindowTitle("岚页 · 窗口切换");
        panel->show();
        const LYOwnWindow shown = LYPlatform().ownWindows().windows().value(0);
        EXPECT_TRUE(shown.panel);
        EXPECT_FALSE(shown.titleBar);
        EXPECT_EQ(shown.level, LYStatusWindowLevel);
        // 321 is 1 + 64 + 256, one bit for each trait named in the message.
        EXPECT_EQ(shown.collectionBehavior, 321u) << "every Space, out of the cycle, over full screen";
        EXPECT_EQ(desktop().windowOrder().front(), QYOwnWindowNumber(panel.get()));
    }
}

TEST_F(PreviewPanelTest, AKeyPanelNeverBecomesTheMainWindow) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    document->setGeometry(50, 50, 600, 400);
    document->show();
    document->activateWindow();
    QCoreApplication::processEvents();
    // Asserted, because without a main window to begin with the last check would show nothing.
    ASSERT_EQ(QYMainWindow(), document.get());

    std::unique_ptr<LYPreviewPanel> panel(LYCreatePreviewPanel(true));
    panel->setGeometry(200, 200, 420, 300);
    panel->show();
    panel->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isActiveWindow());
    EXPECT_EQ(QYMainWindow(), document.get());
}

} // namespace
