/*
 * Checks that QYStyleSheetOnShow holds a style sheet back while the widget is hidden, and sets it
 * at once on a visible one.
 */
#include "UiFixture.h"
#include "ui/QYStyleSheetOnShow.h"

namespace {

using StyleSheetOnShowTest = UiTest;

const QString kSheet = QStringLiteral("QWidget { background: transparent; }");

// Hidden, then shown through its parent, as the layouts list is.
TEST_F(StyleSheetOnShowTest, AHiddenWidgetGetsTheSheetWhenItFirstShows) {
    QWidget window;
    auto *child = new QWidget(&window);
    QYStyleSheetOnShow(child, kSheet);
    // Runs pending events, so a sheet that was merely queued would be noticed below.
    QApplication::processEvents();
    EXPECT_TRUE(child->styleSheet().isEmpty());

    window.show();
    EXPECT_EQ(child->styleSheet(), kSheet);
    // Cleared so that a second setting at the next show would be seen.
    child->setStyleSheet(QString());
    window.hide();
    window.show();
    EXPECT_TRUE(child->styleSheet().isEmpty()) << "only the first show sets it";
}

TEST_F(StyleSheetOnShowTest, AVisibleWidgetGetsItAtOnce) {
    QWidget window;
    window.show();
    QYStyleSheetOnShow(&window, kSheet);
    EXPECT_EQ(window.styleSheet(), kSheet);
}

} // namespace
