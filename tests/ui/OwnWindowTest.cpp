#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QPainter>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

using OwnWindowTest = LYTestFixture;

// What the window lists say about a shown panel follows it while it is shown.
TEST_F(OwnWindowTest, RegistryFollowsAShownPanelsTitleLevelAlphaAndBehaviour) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    panel->setGeometry(100, 100, 300, 80);
    panel->show();
    document->setGeometry(50, 50, 600, 400);
    document->show();
    const quint32 number = QYOwnWindowNumber(panel.get());
    const auto row = [number] {
        return LYPlatform().windowServer().copyWindowInfo({number}).value(0).toMap();
    };
    EXPECT_EQ(desktop().windowOrder().front(), number); // a panel floats above regular windows

    panel->setWindowTitle("预览");
    QYSetWindowAlpha(panel.get(), 0.25);
    QYSetWindowLevel(panel.get(), LYStatusWindowLevel);
    QYSetCollectionBehavior(panel.get(), LYWindowCollectionIgnoresCycle);
    QYSetIgnoresMouseEvents(panel.get(), true);
    EXPECT_EQ(row().value(LYWindowNameKey).toString(), "预览");
    EXPECT_EQ(row().value(LYWindowAlphaKey).toDouble(), 0.25);
    EXPECT_EQ(row().value(LYWindowLayerKey).toInt(), LYStatusWindowLevel);
    const LYOwnWindow registered = LYPlatform().ownWindows().windows().first();
    EXPECT_EQ(registered.number, number);
    EXPECT_EQ(registered.collectionBehavior, LYWindowCollectionIgnoresCycle);
    EXPECT_TRUE(registered.ignoresMouseEvents);
    EXPECT_TRUE(panel->isVisible());

    // Back to the normal level: in front of its new band, not above the status level any more.
    QYSetWindowLevel(panel.get(), 0);
    EXPECT_EQ(desktop().windowOrder().front(), number);
    EXPECT_EQ(QYRegisteredWindows(), (QList<QWidget *>{document.get(), panel.get()}));
}

// A hidden window is ordered out, as the window server orders a window out:
// gone from the lists, but its number stays the program's and it comes back
// under it; only closing it for good (destroying it) makes the number void.
TEST_F(OwnWindowTest, AHiddenWindowKeepsItsNumberUntilItIsDestroyed) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    document->setGeometry(50, 50, 600, 400);
    document->show();
    panel->setGeometry(100, 100, 300, 80);
    panel->show();
    const quint32 number = QYOwnWindowNumber(panel.get());

    panel->hide();
    EXPECT_FALSE(desktop().windowOrder().contains(number));
    EXPECT_EQ(QYOwnWindowNumber(panel.get()), 0u);
    EXPECT_TRUE(LYPlatform().ownWindows().windowNumbers().contains(number));
    EXPECT_EQ(LYPlatform().ownWindows().windows().size(), 1) << "the document alone is shown";

    panel->setGeometry(200, 300, 300, 80);
    panel->show();
    ASSERT_EQ(QYOwnWindowNumber(panel.get()), number);
    EXPECT_EQ(desktop().windowOrder().front(), number);
    EXPECT_EQ(desktop().window(number)->frame(), QRectF(200, 300, 300, 80));

    panel.reset();
    EXPECT_FALSE(LYPlatform().ownWindows().windowNumbers().contains(number));
    EXPECT_FALSE(desktop().window(number));
}

// While the desktop draws the shades, a shade's own window is never on the
// real screen, so it is never painted: painting would give a display-sized
// shade a display's worth of pixels that nobody sees.
TEST_F(OwnWindowTest, AShadeTheDesktopDrawsIsNeverPainted) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    QYSetShadesDrawnByDesktop(true);
    std::unique_ptr<QWidget> shade(QYMakeWindow<QWidget>(QYWindowKind::Shade));
    shade->installEventFilter(&counter);
    QYSetShadeColor(shade.get(), Qt::black);
    shade->setGeometry(0, 0, 1512, 982);
    shade->show();
    shade->update();
    QCoreApplication::processEvents();
    QYSetShadesDrawnByDesktop(false);

    ASSERT_EQ(LYPlatform().ownWindows().windows().size(), 1);
    EXPECT_EQ(LYPlatform().ownWindows().windows().first().shade, QColor(Qt::black)) << "the desktop draws it";
    EXPECT_EQ(counter.paints, 0);
}

// A hidden panel gives its pixels back, and has them again, full size and
// painted, when it shows once more; a minimized window keeps them.
TEST_F(OwnWindowTest, AHiddenWindowGivesItsPixelsBackUntilItShowsAgain) {
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    panel->setGeometry(100, 100, 640, 360);
    document->setGeometry(50, 50, 600, 400);
    panel->show();
    document->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->backingStore()->size(), QSize(640, 360));

    panel->hide();
    document->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_LE(panel->backingStore()->size().width() * panel->backingStore()->size().height(), 1);
    EXPECT_EQ(document->backingStore()->size(), QSize(600, 400)) << "still in the Dock";

    panel->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->backingStore()->size(), QSize(640, 360));
}

// A shown window that paints nothing for a second gives its pixels back as
// well; whatever asks for them next, a small change or the screen exposing
// the window, paints the whole window again, not only the changed part.
TEST_F(OwnWindowTest, AnIdleWindowGivesItsPixelsBackAndPaintsItselfWholeAfterwards) {
    struct Half : QWidget {
        using QWidget::QWidget;
        int paints = 0;
        void paintEvent(QPaintEvent *) override {
            ++paints;
            QPainter(this).fillRect(rect(), Qt::red);
        }
    };
    desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    document->setGeometry(50, 50, 600, 400);
    auto *changed = new Half(document.get()), *unchanged = new Half(document.get());
    changed->setGeometry(0, 0, 300, 400);
    unchanged->setGeometry(300, 0, 300, 400);
    document->show();
    QCoreApplication::processEvents();
    const auto pixels = [&] { return document->backingStore()->size(); };
    ASSERT_EQ(pixels(), QSize(600, 400));
    changed->update();
    QCoreApplication::processEvents();
    dispatch().advance(0.6);
    changed->update();
    QCoreApplication::processEvents();
    dispatch().advance(0.6);
    EXPECT_EQ(pixels(), QSize(600, 400)) << "a second has not passed since the last paint";

    const struct {
        const char *asks;
        std::function<void()> ask;
    } asks[] = {
        {"a change of one part", [&] { changed->update(); }},
        {"the screen",
         [&] {
             QExposeEvent expose(QRegion(0, 0, 600, 400));
             QCoreApplication::sendEvent(document->windowHandle(), &expose);
         }},
    };
    for (const auto &[asker, ask] : asks) {
        SCOPED_TRACE(asker);
        dispatch().advance(1);
        EXPECT_LE(pixels().width() * pixels().height(), 1);
        const int before = unchanged->paints;
        ask();
        QCoreApplication::processEvents();
        EXPECT_EQ(pixels(), QSize(600, 400));
        EXPECT_EQ(unchanged->paints, before + 1);
    }
}

} // namespace
