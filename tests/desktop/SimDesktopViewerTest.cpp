#include "desktop/SimDesktopViewer.h"
#include "desktop/SimInput.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimWorldFile.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

namespace {

const QColor kEditor("#C03030"), kBrowser("#3050C0");

// The viewer over a world of two displays: an editor window behind a browser
// window on the main one, a hidden window, and the program's own window.
class SimDesktopViewerTest : public LYTestFixture {
  protected:
    SimDesktopViewerTest() {
        QString message;
        SimWorldFile::read(R"({
            "displays": [{"name": "Main", "frame": [0, 0, 800, 600], "spaces": 2},
                         {"name": "Side", "frame": [800, 0, 400, 300]}],
            "applications": [
                {"bundleID": "com.example.editor", "name": "Editor", "color": "#C03030", "windows": [
                    {"title": "editor", "frame": [50, 50, 300, 200]},
                    {"title": "elsewhere", "frame": [400, 300, 300, 200], "space": 2}]},
                {"bundleID": "com.example.browser", "name": "Browser", "color": "#3050C0", "windows": [
                    {"title": "browser", "frame": [250, 150, 300, 200], "focused": true}]}
            ],
            "dock": {"kept": ["com.example.editor"]}})",
                           "w.json", &message)
            ->build(desktop());
        desktop().services().ownWindows->windowShown({.title = "岚页", .frame = QRectF(820, 50, 200, 150)});
    }

    QImage render() {
        QImage image(1200, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        SimDesktopViewer::paintWorld(painter, SimWorldState::read(desktop()));
        painter.end();
        image.save(LYGrabFolder(home()) + "/simulated-desktop.png");
        return image;
    }
    // The same colour or a shade of it (a window's body is drawn a little lighter).
    static bool near(const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               60;
    }

    SimInput input{desktop()};
};

TEST_F(SimDesktopViewerTest, DrawsTheOtherApplicationsWindowsInOrderAndLeavesTheProgramsToThemselves) {
    const QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(70, 230), kEditor)) << "the editor where nothing covers it";
    EXPECT_TRUE(near(image.pixelColor(300, 200), kBrowser)) << "the browser in front of the editor";
    EXPECT_FALSE(near(image.pixelColor(600, 450), kEditor)) << "not a window of another Space";
    EXPECT_FALSE(near(image.pixelColor(1150, 120), Qt::black)) << "the second display has its desktop";
    EXPECT_EQ(image.pixelColor(900, 120), image.pixelColor(1150, 120))
        << "the program's window is a real one";
    const SimDock::Item icon = SimWorldState::read(desktop()).dockItems.at(0);
    const QPoint besideItsInitial(int(icon.frame.left()) + 6, int(icon.frame.center().y()));
    EXPECT_TRUE(near(image.pixelColor(besideItsInitial), kEditor)) << "the Dock's icon";

    desktop().session().lockScreen();
    EXPECT_LT(render().pixelColor(300, 200).lightness(), 60) << "a locked screen covers everything";
}

// Control stands for Command; keys typed into the viewer go to the simulated
// desktop, never to the program's own shortcuts.
TEST_F(SimDesktopViewerTest, KeysAndClicksInTheViewerGoToTheSimulatedDesktop) {
    int programKeys = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override {
            *count += event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
            return false;
        }
    } counter(&programKeys);
    qApp->installEventFilter(&counter);
    SimDesktopViewer viewer(input);
    viewer.follow(SimWorldState::read(desktop()));
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&viewer, &focus);

    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(&viewer, &override);
    EXPECT_TRUE(override.isAccepted()) << "no shortcut of the program runs";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&viewer, &press);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(programKeys, 0);
    ASSERT_FALSE(desktop().eventTap().delivered().isEmpty());
    EXPECT_EQ(desktop().eventTap().delivered().last().keyCode, 12);
    EXPECT_EQ(desktop().eventTap().delivered().last().flags, LYEventFlagCommand | LYEventFlagOption);

    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(100, 150), QPointF(100, 150), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&viewer, &click);
    }
    EXPECT_EQ(SimWorldState::read(desktop()).focusedWindow()->title, "editor");
}

// The window switcher's panel takes the keyboard over the viewer: its keys
// (a modifier let go, above all) still pass the simulated event stream first.
TEST_F(SimDesktopViewerTest, KeysOfAKeyPanelGoToTheSimulatedDesktopToo) {
    SimDesktopViewer viewer(input);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&viewer, &focus);
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::KeyPanel));
    auto *cards = new QWidget(panel.get());
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    const qsizetype before = desktop().eventTap().delivered().size();

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(cards, &release)) << "taken";
    ASSERT_EQ(desktop().eventTap().delivered().size(), before + 1);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(document.get(), &typed);
    EXPECT_EQ(desktop().eventTap().delivered().size(), before + 1) << "a regular window keeps its keys";
}

// The program's Hide command hides every window it has; the screen stays
// until the program quits, which closes every window.
TEST_F(SimDesktopViewerTest, TheViewerComesBackWhenTheProgramHidesItsWindowsButNotAfterClosing) {
    SimDesktopViewer viewer(input);
    viewer.follow(SimWorldState::read(desktop()));
    viewer.show();
    EXPECT_EQ(viewer.geometry(), QRect(0, 0, 1200, 600)) << "the displays at their true size and place";
    viewer.hide();
    dispatch().runUntilIdle();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.close());
    dispatch().runUntilIdle();
    EXPECT_FALSE(viewer.isVisible());
}

} // namespace
