#include "desktop/SimDesktopViewer.h"
#include "desktop/SimInput.h"
#include "platform/EventTap.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorldFile.h"
#include "support/LYDrawnText.h"
#include "support/LYForeignNames.h"
#include "support/LYGrabFolder.h"
#include "support/LYProcessEventsUntil.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYScreenMapping.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <functional>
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
        QImage image = render(SimWorldState::read(desktop()));
        image.save(LYGrabFolder(home()) + "/simulated-desktop.png");
        return image;
    }
    static QImage render(const SimWorldState &state) {
        QImage image(1200, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        SimDesktopViewer::paintWorld(painter, state);
        return image;
    }
    // The main display's menu bar as drawn.
    static QImage menuBar(const SimWorldState &state, const QString &keyboardNote = {}) {
        QImage image(800, 25, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        SimDesktopViewer::paintWorld(painter, state, keyboardNote, QRectF(0, 0, 800, 25));
        return image;
    }
    // The browser, frontmost, plays a track.
    void play(const QString &title, const QString &artist) {
        const qint32 browser = SimWorldState::read(desktop()).frontmost()->pid;
        desktop().mediaRemote().setNowPlaying({SimNowPlayingInfo(title, artist, "专辑", 200, 10), browser,
                                               true, SimNowPlayingClient("com.example.browser")});
    }
    quint32 numberOf(const QString &title) {
        for (const SimWorldState::Window &window : SimWorldState::read(desktop()).windows)
            if (window.title == title)
                return window.number;
        return 0;
    }
    // The same picture, but for a gradient that rounds a level otherwise here
    // and there where it is drawn shifted (as in a strip of the screen).
    static bool sameUpToRounding(const QImage &a, const QImage &b) {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))}) > 1)
                    return false;
            }
        return true;
    }
    // The same colour or a shade of it (a window's body is drawn a little lighter).
    static bool near(const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               60;
    }

    // Where Qt hands a typed key: the window with the focus, which passes it
    // on to its focus widget.
    static QWindow *window(QWidget &widget) {
        widget.winId();
        return widget.windowHandle();
    }
    quint64 held() { return desktop().eventTap().combinedSessionFlags() & LYEventModifierMask; }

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

// The settings pane shows the program's switch as its permission stands:
// green with the knob at the right, grey with it at the left.
TEST_F(SimDesktopViewerTest, ASettingsPaneShowsItsSwitchAsThePermissionStands) {
    ASSERT_TRUE(LYPlatform().workspace().openURL(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"));
    const SimWorldState::Window pane = *SimWorldState::read(desktop()).focusedWindow();
    const QRectF toggle = SimPaneSwitchFrame(pane.frame.size()).translated(pane.frame.topLeft());
    const QPoint left(int(toggle.left() + 8), int(toggle.center().y()));
    const QPoint right(int(toggle.right() - 8), int(toggle.center().y()));
    const QColor green(0x34, 0xC7, 0x59), grey(0xC8, 0xC8, 0xCC);

    QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(left), green)) << image.pixelColor(left).name().toStdString();
    EXPECT_EQ(image.pixelColor(right), QColor(Qt::white)) << "the knob";
    desktop().setScreenRecordingPermitted(false);
    image = render();
    EXPECT_EQ(image.pixelColor(left), QColor(Qt::white)) << "the knob";
    EXPECT_TRUE(near(image.pixelColor(right), grey)) << image.pixelColor(right).name().toStdString();
}

// The Finder's desktop windows are the displays' pictures, drawn as they
// were: nothing of the Finder's colour covers either display's desktop.
TEST_F(SimDesktopViewerTest, TheFindersDesktopIsTheDisplaysPicture) {
    const QImage before = render();
    desktop().launchApplication({"com.apple.finder", "Finder"});
    const QImage after = render();
    for (const QPoint at : {QPoint(700, 100), QPoint(1150, 250), QPoint(300, 200)})
        EXPECT_EQ(after.pixelColor(at), before.pixelColor(at)) << at.x() << ", " << at.y();
}

// The dimmer's panels live among the other applications' windows: the viewer
// draws them in their place, so the window in front keeps its colour.
TEST_F(SimDesktopViewerTest, TheProgramsShadesAreDrawnInTheirPlaceInTheWindowOrder) {
    const QImage clear = render();
    OwnWindows &own = *desktop().services().ownWindows;
    const quint32 shade = own.windowShown({.frame = QRectF(0, 0, 800, 600),
                                           .alpha = 0.6,
                                           .panel = true,
                                           .ignoresMouseEvents = true,
                                           .shade = Qt::black});
    ASSERT_TRUE(own.orderBelow(shade, numberOf("browser")));
    const QImage dimmed = render();
    EXPECT_EQ(dimmed.pixelColor(300, 200), clear.pixelColor(300, 200)) << "the browser above the shade";
    for (const QPoint at : {QPoint(70, 230), QPoint(600, 500)}) {
        const QColor was = clear.pixelColor(at), is = dimmed.pixelColor(at);
        EXPECT_NEAR(is.red(), was.red() * 0.4, 1.5) << at.x();
        EXPECT_NEAR(is.blue(), was.blue() * 0.4, 1.5) << at.x();
    }
    EXPECT_EQ(dimmed.pixelColor(1150, 120), clear.pixelColor(1150, 120)) << "the other display";
}

// A change repaints only where the drawing changed: the old picture with the
// changed area painted anew equals the new picture, moving one window
// repaints no more than where it was and where it is, and adding a display no
// more than the display (it once repainted every display).
TEST_F(SimDesktopViewerTest, ARepaintCoversEveryChangeAndLittleMore) {
    const quint32 editor = numberOf("editor");
    const SimDock::Item icon = SimWorldState::read(desktop()).dockItems.at(0);
    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"a window moved", [&] { desktop().window(editor)->setFrame(QRectF(60, 40, 300, 200)); }},
        {"a window raised and its application active",
         [&] {
             input.press(QPointF(100, 150), 0);
             input.release(QPointF(100, 150), 0);
         }},
        {"the pointer on a Dock icon", [&] { input.move(icon.frame.center()); }},
        {"the pointer off the desktop", [&] { input.leave(); }},
        {"the pointer back", [&] { input.move(QPointF(500, 100)); }},
        {"a display added",
         [&] { desktop().addDisplay({.bounds = QRectF(800, 300, 400, 300), .name = "Low"}); }},
        {"a display moved", [&] { desktop().moveDisplay(desktop().displayNamed("Low"), QPointF(850, 300)); }},
        // The display after it takes its place in the list, and its wallpaper.
        {"a display removed", [&] { desktop().removeDisplay(desktop().displayNamed("Side")); }},
    };
    for (const auto &[change, make] : changes) {
        SCOPED_TRACE(change);
        const SimWorldState before = SimWorldState::read(desktop());
        const QRectF editorBefore = desktop().window(editor)->frame();
        make();
        const SimWorldState after = SimWorldState::read(desktop());
        const QRegion changed = SimDesktopViewer::changedArea(before, after);
        EXPECT_FALSE(changed.isEmpty());
        QImage patched = render(before);
        QPainter painter(&patched);
        // As the viewer repaints: black where no display is.
        painter.setClipRegion(changed);
        painter.fillRect(patched.rect(), Qt::black);
        SimDesktopViewer::paintWorld(painter, after, {}, changed.boundingRect());
        painter.end();
        EXPECT_EQ(patched, render(after));
        if (QString(change) == "a window moved") {
            const QRect both = (editorBefore | desktop().window(editor)->frame()).toAlignedRect();
            EXPECT_TRUE(changed.subtracted(both.adjusted(-1, -1, 1, 1)).isEmpty());
        }
        if (QString(change) == "a display added") {
            EXPECT_EQ(changed, QRegion(800, 300, 400, 300)) << "the new display alone";
        }
    }
}

// A display that a later one covers whole is not seen, not even its menu bar
// (which showed through the other's): displays that a script piles on each
// other cost one display's drawing.
TEST_F(SimDesktopViewerTest, ADisplayCoveredWholeIsNotSeen) {
    desktop().addDisplay({.bounds = QRectF(800, 0, 400, 300), .name = "Over"});
    const QImage piled = render();
    desktop().moveDisplay(desktop().displayNamed("Side"), QPointF(800, 300));
    const QImage apart = render();
    EXPECT_EQ(piled.copy(800, 0, 400, 300), apart.copy(800, 0, 400, 300));
}

// The viewer puts the world on the screen in strips, with no picture of its
// own size: the strips, put where they belong, give the world drawn whole,
// for a whole screen and for the area a change repaints, on a screen of one,
// two and one and a half pixels to the unit, and each stays within its budget
// and inside the area.
TEST_F(SimDesktopViewerTest, TheStripsPutOnTheScreenMakeTheWholePicture) {
    // In the screen's pixels, as a window's backing store would hold it.
    const auto whole = [](const SimWorldState &state, qreal ratio) {
        QImage image(int(1200 * ratio), int(600 * ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        SimDesktopViewer::paintWorld(painter, state);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    const quint32 editor = numberOf("editor");
    const SimWorldState start = SimWorldState::read(desktop());
    // Its title bar across the first strip's end.
    const int rows = int(SimDesktopViewer::kStripBytes / (1200 * 4));
    desktop().window(editor)->setFrame(QRectF(60, rows - 11, 300, 150));
    const SimWorldState moved = SimWorldState::read(desktop());
    const QRegion screenArea(0, 0, 1200, 600);
    const struct {
        const char *paint;
        qreal ratio;
        QImage screen;
        QRegion area;
    } paints[] = {
        {"the whole screen", 1, QImage(1200, 600, QImage::Format_RGB32), screenArea},
        {"a change", 1, whole(start, 1), SimDesktopViewer::changedArea(start, moved)},
        {"the whole screen, two pixels to the unit", 2, QImage(2400, 1200, QImage::Format_RGB32), screenArea},
        {"a change, two pixels to the unit", 2, whole(start, 2), SimDesktopViewer::changedArea(start, moved)},
        {"the whole screen, one and a half", 1.5, QImage(1800, 900, QImage::Format_RGB32), screenArea},
    };
    for (auto [paint, ratio, screen, area] : paints) {
        SCOPED_TRACE(paint);
        const QRegion pixels = QTransform::fromScale(ratio, ratio).map(area);
        QPainter onScreen(&screen);
        int strips = 0;
        SimDesktopViewer::paintStrips(
            moved, {}, QPoint(), ratio, area, [&](const QImage &strip, const QPoint &at) {
                ++strips;
                EXPECT_LE(qsizetype(strip.width()) * strip.height() * 4, SimDesktopViewer::kStripBytes);
                const QRect placed(at, strip.size());
                EXPECT_EQ(pixels.intersected(placed), QRegion(placed));
                onScreen.drawImage(at, strip);
            });
        onScreen.end();
        EXPECT_GT(strips, 1);
        EXPECT_TRUE(sameUpToRounding(screen, whole(moved, ratio)));
    }
}

// A display at the far edge of the screen (and a window on it as large as a
// world may have) costs the viewer no more than one near the origin: each
// strip's picture holds its own pixels only, where it once reached back to the
// screen's origin, a gigabyte a strip.
TEST_F(SimDesktopViewerTest, AStripFarFromTheOriginHoldsOnlyItsOwnPixels) {
    const QRect far(15000, 15000, 1384, 1384);
    desktop().addDisplay({.bounds = far, .name = "Far"});
    desktop()
        .launchApplication({.bundleID = "com.example.huge", .name = "Huge", .color = kBrowser})
        .addWindow({.title = "huge", .frame = QRectF(15200 - 50000, 15300 - 50000, 100000, 100000)});
    const SimWorldState state = SimWorldState::read(desktop());
    QImage expected(far.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter reference(&expected);
    reference.translate(-far.topLeft());
    SimDesktopViewer::paintWorld(reference, state);
    reference.end();

    QImage screen(far.size(), QImage::Format_RGB32);
    QPainter onScreen(&screen);
    SimDesktopViewer::paintStrips(
        state, {}, QPoint(), 1, QRegion(far), [&](const QImage &strip, const QPoint &at) {
            EXPECT_LE(qsizetype(strip.bytesPerLine()) * strip.height(), SimDesktopViewer::kStripBytes);
            EXPECT_TRUE(far.contains(QRect(at, strip.size())));
            onScreen.drawImage(at - far.topLeft(), strip);
        });
    onScreen.end();
    EXPECT_TRUE(sameUpToRounding(screen, expected));
}

// A track with a title of a megabyte plays: what is playing keeps to its
// share of the main display's menu bar, cut short, so the frontmost
// application's name and the keyboard note show whole beside it.
TEST_F(SimDesktopViewerTest, AMegabyteTitleKeepsToItsShareOfTheMenuBar) {
    const QString note = QStringLiteral("⌘ = Ctrl · 点按模拟桌面以接管键盘");
    const auto bar = &SimDesktopViewerTest::menuBar;
    // The columns from the first to the last where two pictures differ.
    const auto inked = [](const QImage &a, const QImage &b) {
        int first = a.width(), last = -1;
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    first = std::min(first, x);
                    last = x;
                }
        return std::pair(first, last);
    };
    const SimWorldState silent = SimWorldState::read(desktop());
    play(QString(1 << 20, QChar(0x5C9A)), "歌手");
    const SimWorldState playing = SimWorldState::read(desktop());
    ASSERT_TRUE(playing.player);

    const QImage withNote = bar(playing, note), withoutNote = bar(playing, {});
    withNote.save(LYGrabFolder(home()) + "/menu-bar-megabyte-title.png");
    QFont plain = QApplication::font(), bold = plain;
    plain.setPixelSize(13);
    bold.setPixelSize(13);
    bold.setBold(true);
    const int nameEnd = 16 + int(QFontMetricsF(bold).horizontalAdvance("Browser")) + 2;
    EXPECT_LT(nameEnd, inked(withNote, bar(silent, note)).first) << "the application's name is not covered";

    const auto [titleStart, titleEnd] = inked(withoutNote, bar(silent, {}));
    const double share = 800.0 / 3, status = QFontMetricsF(plain).horizontalAdvance("    桌面 1 / 2") + 16;
    EXPECT_GE(titleStart, int(800 - status - share)) << "what plays keeps to its share";
    EXPECT_LT(titleEnd, int(800 - status + 2));

    QFont small = QApplication::font();
    small.setPixelSize(12);
    const auto [noteStart, noteEnd] = inked(withNote, withoutNote);
    EXPECT_GE(noteEnd - noteStart, int(QFontMetricsF(small).horizontalAdvance(note)) - 3)
        << "the note shows whole";
    EXPECT_LT(noteEnd, titleStart);
}

// Titles and artists are the player's: whatever they hold, what is playing
// keeps to the menu bar's one line, shows its control characters as the run
// log writes them and a direction override as what it is, and the "桌面 1 / 2"
// beside it stays as it is, to the pixel. Names in other scripts show as they
// are.
TEST_F(SimDesktopViewerTest, WhatIsPlayingKeepsToOneLineAndLeavesTheTextBesideIt) {
    struct Case {
        QString title, artist, shown;
    };
    QList<Case> cases{{"Song", "Turned\u202E", "Turned\\u202E    桌面 1 / 2"}};
    for (const LYForeignName &name : LYForeignNames())
        cases.append({name.name, "Someone", name.shown + " — Someone"});
    QFont plain = QApplication::font();
    plain.setPixelSize(13);
    const int status = int(QFontMetricsF(plain).horizontalAdvance("桌面 1 / 2")) + 16 + 2;
    const QRect beside(800 - status, 0, status, 25);
    play("Song", "Someone");
    const QImage expected = menuBar(SimWorldState::read(desktop())).copy(beside);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.artist.toStdString());
        play(c.title, c.artist);
        const SimWorldState state = SimWorldState::read(desktop());
        const QList<LYDrawnRun> runs =
            LYRunsIn(LYDrawnText(QSize(800, 25),
                                 [&](QPainter &painter) { SimDesktopViewer::paintWorld(painter, state); }),
                     QRectF(0, 0, 800, 25));
        // The application's name in bold and what plays sit within a pixel
        // of each other; a second line would be a line's height below.
        const QList<double> baselines = LYBaselines(runs);
        EXPECT_LT(baselines.last() - baselines.first(), 2) << "one line";
        EXPECT_EQ(LYLayoutCharacters(runs), QString()) << "nothing drawn as a box or turning the text";
        EXPECT_TRUE(LYReadLine(runs).contains(c.shown)) << LYReadLine(runs).toStdString();
        EXPECT_TRUE(LYReadLine(runs).endsWith("桌面 1 / 2")) << LYReadLine(runs).toStdString();
        const QImage bar = menuBar(state);
        bar.save(LYGrabFolder(home()) + "/menu-bar-" + QString::number(&c - cases.data()) + ".png");
        EXPECT_EQ(bar.copy(beside), expected) << "the text beside it";
    }
}

// An application named with a hundred thousand characters comes to the front
// and the pointer rests on its Dock icon: each menu bar cuts the name to the
// room the bar's other text leaves it, and the Dock's name bubble to a third
// of the display.
TEST_F(SimDesktopViewerTest, ALongApplicationNameIsCutToTheRoomItHas) {
    const QChar letter(0x5C9A);
    SimApplication &app =
        desktop().launchApplication({.bundleID = "com.example.long", .name = QString(100000, letter)});
    app.addWindow({.title = "long", .frame = QRectF(100, 100, 300, 200)});
    app.activate();
    for (const SimDock::Item &item : SimWorldState::read(desktop()).dockItems)
        if (item.bundleID == app.bundleID())
            input.move(item.frame.center());
    const QString note = QStringLiteral("⌘ = Ctrl · 点按模拟桌面以接管键盘");
    const SimWorldState state = SimWorldState::read(desktop());
    ASSERT_TRUE(state.hoveredDockItem());
    const QList<LYDrawnRun> runs = LYDrawnText(
        QSize(1200, 600), [&](QPainter &painter) { SimDesktopViewer::paintWorld(painter, state, note); });
    QFont plain = QApplication::font(), bold = plain;
    plain.setPixelSize(13);
    bold.setPixelSize(13);
    bold.setBold(true);
    // From the left edge of the first run that holds the name to the right
    // edge of the last.
    const auto nameSpan = [&](const QList<LYDrawnRun> &in, const QFont &font) {
        double left = 1e9, right = -1e9;
        for (const LYDrawnRun &run : in)
            if (run.text.contains(letter)) {
                left = std::min(left, run.at.x());
                right = std::max(right, run.at.x() + QFontMetricsF(font).horizontalAdvance(run.text));
            }
        return std::pair(left, right);
    };
    for (const SimWorldState::Display &display : state.displays) {
        SCOPED_TRACE(display.name.toStdString());
        const QList<LYDrawnRun> bar =
            LYRunsIn(runs, QRectF(display.frame.topLeft(), QSizeF(display.frame.width(), 25)));
        const auto status = std::find_if(bar.begin(), bar.end(),
                                         [](const LYDrawnRun &run) { return run.text.contains("桌面"); });
        ASSERT_NE(status, bar.end());
        EXPECT_LT(nameSpan(bar, bold).second + 16, status->at.x()) << "the name leaves the status its room";
        if (display.main) {
            EXPECT_TRUE(LYReadLine(bar).contains(note)) << "and the note";
        }
    }
    const auto [left, right] = nameSpan(LYRunsIn(runs, QRectF(-1e9, 25, 2e9, 575)), plain);
    EXPECT_GT(right, left) << "the bubble names the application";
    EXPECT_LE(right - left + 20, 800.0 / 3) << "the bubble keeps to a third of its display";
}

// A display's name comes from the world as an application's does: its label
// on the desktop is one line that shows what the name holds and keeps the
// size beside it in its place; a long name is cut to the display's width.
TEST_F(SimDesktopViewerTest, ADisplaysLabelShowsItsNameOnOneLine) {
    QList<LYForeignName> names = LYForeignNames();
    names.append(LYForeignName{"\u202EoidutS\n", "\\u202EoidutS\\n"});
    names.append(LYForeignName{QString(100000, QChar(0x5C9A)), QString()});
    for (const LYForeignName &name : names) {
        SCOPED_TRACE(name.shown.toStdString());
        SimWorldState state = SimWorldState::read(desktop());
        state.displays[0].name = name.name;
        const QList<LYDrawnRun> runs =
            LYRunsIn(LYDrawnText(QSize(1200, 600),
                                 [&](QPainter &painter) { SimDesktopViewer::paintWorld(painter, state); }),
                     QRectF(0, 550, 800, 50));
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(LYBaselines(runs).size(), 1) << "one line";
        EXPECT_EQ(LYLayoutCharacters(runs), QString()) << "nothing drawn as a box or turning the text";
        const QString line = LYReadLine(runs);
        EXPECT_TRUE(line.endsWith(" · 800 × 600（模拟）")) << line.toStdString();
        EXPECT_TRUE(line.startsWith(name.shown)) << line.toStdString();
        EXPECT_LT(line.size(), 200);
    }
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
    const auto delivered = desktop().eventTap().recordDelivered();

    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(window(viewer), &override);
    EXPECT_TRUE(override.isAccepted()) << "no shortcut of the program runs";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(window(viewer), &press);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(programKeys, 0);
    ASSERT_FALSE(delivered->isEmpty());
    EXPECT_EQ(delivered->last().keyCode, 12);
    EXPECT_EQ(delivered->last().flags, LYEventFlagCommand | LYEventFlagOption);

    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(100, 150), QPointF(100, 150), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&viewer, &click);
    }
    EXPECT_EQ(SimWorldState::read(desktop()).focusedWindow()->title, "editor");
}

// A panel that takes the keyboard over the viewer (the window switcher's,
// the app bar's preview) is part of the session: its keys pass the simulated
// event stream first, and reach the program's own handling (its local
// monitor, the panel) unless a tap took them.
TEST_F(SimDesktopViewerTest, KeysOfAKeyPanelPassTheEventStreamFirstAndReachTheProgramUnlessATapTookThem) {
    std::unique_ptr<LYEventTapPort> tap = desktop().eventTap().createTap(
        LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert, LYEventTapOptions::Default,
        LYEventMaskBit(LYEventKeyDown) | LYEventMaskBit(LYEventKeyUp),
        [](quint32, const InputEvent *event) { return event->keyCode == 48 ? nullptr : event; });
    std::unique_ptr<LYEventTapSource> source = tap->createRunLoopSource(0);
    source->addToMainLoop();
    tap->setEnabled(true);
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::KeyPanel));
    auto *cards = new QWidget(panel.get());
    cards->setFocusPolicy(Qt::StrongFocus);
    cards->setFocus();
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    // The program's own handling, asked after the viewer.
    QList<QEvent::Type> program;
    struct Monitor : QObject {
        QList<QEvent::Type> *seen;
        QObject *watch;
        Monitor(QList<QEvent::Type> *seen, QObject *watch) : seen(seen), watch(watch) {}
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (watched == watch &&
                (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress ||
                 event->type() == QEvent::KeyRelease))
                *seen << event->type();
            return false;
        }
    } monitor(&program, cards);
    qApp->installEventFilter(&monitor);
    SimDesktopViewer viewer(input);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&viewer, &focus);
    const auto delivered = desktop().eventTap().recordDelivered();
    const auto stream = [&delivered] { return delivered->size(); };
    const qsizetype before = stream();

    QTest::keyPress(window(*panel), Qt::Key_Escape);
    EXPECT_EQ(stream(), before + 1) << "once into the stream, though offered twice";
    EXPECT_EQ(program, QList<QEvent::Type>({QEvent::ShortcutOverride, QEvent::KeyPress}));

    // Control held, Tab pressed and let go, which a tap takes, Control let go:
    // the release of Control is an event of its own, though Qt makes it where
    // it made the last one.
    program.clear();
    QTest::keyPress(window(*panel), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(window(*panel), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(held(), 0u) << "Control is up on the simulated desktop";
    EXPECT_EQ(program, QList<QEvent::Type>({QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}))
        << "Control's press and release; the tap took Tab";

    const qsizetype typed = stream();
    QTest::keyClick(window(*document), Qt::Key_Q);
    EXPECT_EQ(stream(), typed) << "a regular window keeps its keys";
    qApp->removeEventFilter(&monitor);
}

// The simulated applications answer ⌘W and ⌘Q as a Mac application does,
// the system settings among them: Ctrl+W typed into the viewer closes the
// front application's key window, Ctrl+Q quits the application. A key that
// a tap takes, one with another modifier held too and one typed into the
// program's own panel are not theirs, nor is any while the program is in
// front; the Finder has no Quit, and its desktop no close button.
TEST_F(SimDesktopViewerTest, TheFrontApplicationClosesItsKeyWindowOnCommandWAndQuitsOnCommandQ) {
    SimDesktopViewer viewer(input);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&viewer, &focus);
    const auto type = [&](QWidget &into, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window(into), key, modifiers);
        input.releaseModifiersNotHeld(0);
    };
    const auto running = [&](const QString &bundleID) {
        for (const SimWorldState::Application &app : SimWorldState::read(desktop()).applications)
            if (app.bundleID == bundleID)
                return true;
        return false;
    };
    const QString pane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    ASSERT_TRUE(LYPlatform().workspace().openURL(pane));
    ASSERT_NE(numberOf("辅助功能"), 0u);
    type(viewer, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(numberOf("辅助功能"), 0u) << "⌘W closes the pane's window";
    EXPECT_TRUE(running(SimSystemSettings::kBundleID));
    ASSERT_TRUE(LYPlatform().workspace().openURL(pane));
    ASSERT_NE(numberOf("辅助功能"), 0u) << "the pane opens again";
    type(viewer, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(running(SimSystemSettings::kBundleID)) << "⌘Q quits the settings";
    ASSERT_EQ(SimWorldState::read(desktop()).frontmost()->bundleID.toStdString(), "com.example.browser");

    const auto unchanged = [&](const char *what, const std::function<void()> &typeIt) {
        SCOPED_TRACE(what);
        const QList<quint32> windows = desktop().windowOrder();
        const qsizetype applications = SimWorldState::read(desktop()).applications.size();
        typeIt();
        EXPECT_EQ(desktop().windowOrder(), windows);
        EXPECT_EQ(SimWorldState::read(desktop()).applications.size(), applications);
    };
    unchanged("⌘⇧W", [&] { type(viewer, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); });
    unchanged("⌘⌥Q", [&] { type(viewer, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier); });
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::KeyPanel));
    unchanged("⌘Q into the program's panel", [&] { type(*panel, Qt::Key_Q, Qt::ControlModifier); });
    unchanged("⌘W that a tap takes", [&] {
        std::unique_ptr<LYEventTapPort> tap = desktop().eventTap().createTap(
            LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert, LYEventTapOptions::Default,
            LYEventMaskBit(LYEventKeyDown), [](quint32, const InputEvent *) { return nullptr; });
        std::unique_ptr<LYEventTapSource> source = tap->createRunLoopSource(0);
        source->addToMainLoop();
        tap->setEnabled(true);
        type(viewer, Qt::Key_W, Qt::ControlModifier);
    });
    desktop().ownApplication().activate();
    unchanged("⌘W and ⌘Q with the program in front", [&] {
        type(viewer, Qt::Key_W, Qt::ControlModifier);
        type(viewer, Qt::Key_Q, Qt::ControlModifier);
    });
    desktop().launchApplication({"com.apple.finder", "Finder"});
    input.press({700, 100}, 0);
    input.release({700, 100}, 0);
    ASSERT_EQ(SimWorldState::read(desktop()).frontmost()->bundleID.toStdString(), "com.apple.finder");
    unchanged("⌘W and ⌘Q on the Finder's desktop", [&] {
        type(viewer, Qt::Key_W, Qt::ControlModifier);
        type(viewer, Qt::Key_Q, Qt::ControlModifier);
    });
}

// The modifiers are the session's: one that the real keyboard holds on the
// simulated desktop and lets go in another window of the program, or while
// the keyboard is elsewhere, goes up there too; one an event script holds
// stays.
TEST_F(SimDesktopViewerTest, AModifierLetGoOutsideTheViewerGoesUpOnTheSimulatedDesktopUnlessAScriptHoldsIt) {
    std::unique_ptr<QWidget> document(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    SimDesktopViewer viewer(input);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&viewer, &focus);
    input.key(SimFlagsChanged(LYEventFlagOption));
    input.releaseModifiersNotHeld(0);
    EXPECT_EQ(held(), LYEventFlagOption) << "the script's";

    QTest::keyPress(window(viewer), Qt::Key_Shift, Qt::ControlModifier);
    ASSERT_EQ(held(), LYEventFlagCommand | LYEventFlagShift);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(window(*document), &release);
    EXPECT_EQ(held(), LYEventFlagShift) << "Ctrl went up in the document window";
    input.releaseModifiersNotHeld(0);
    EXPECT_EQ(held(), 0u) << "Shift went up while the keyboard was elsewhere";
}

// As a virtual-machine viewer does, the focused viewer holds the keyboard;
// Ctrl+Alt+Shift+Esc gives it back, and a click takes it again. Its title
// says how.
TEST_F(SimDesktopViewerTest, TheFocusedViewerHoldsTheKeyboardUntilItIsGivenBack) {
    SimDesktopViewer viewer(input);
    viewer.follow(SimWorldState::read(desktop()));
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == viewer.windowHandle(); }));
    EXPECT_TRUE(viewer.holdsKeyboard());
    EXPECT_TRUE(viewer.windowTitle().contains("Ctrl+Alt+Shift+Esc")) << viewer.windowTitle().toStdString();

    const auto delivered = desktop().eventTap().recordDelivered();
    QKeyEvent giveBack(QEvent::KeyPress, Qt::Key_Escape,
                       Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QApplication::sendEvent(window(viewer), &giveBack);
    EXPECT_FALSE(viewer.holdsKeyboard());
    EXPECT_TRUE(delivered->isEmpty()) << "not a key of the simulated desktop";
    EXPECT_TRUE(viewer.windowTitle().contains("点按")) << viewer.windowTitle().toStdString();

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(600, 500), QPointF(600, 500), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &click);
    EXPECT_TRUE(viewer.holdsKeyboard());
}

// The viewer covers every display at its true size and place, the union of
// them from the top left of the screen's work area (without a real screen,
// from its origin): a display plugged in left of the main one moves the main
// one right, and the pointer over the viewer is where the viewer shows it.
TEST_F(SimDesktopViewerTest, TheViewerCoversEveryDisplayFromTheTopLeftAndThePointerFollowsIt) {
    SimDesktopViewer viewer(input);
    viewer.follow(SimWorldState::read(desktop()));
    EXPECT_EQ(viewer.geometry(), QRect(0, 0, 1200, 600));

    desktop().addDisplay({.bounds = QRectF(-1024, 100, 1024, 768)});
    viewer.follow(SimWorldState::read(desktop()));
    EXPECT_EQ(viewer.geometry(), QRect(0, 0, 2224, 868));
    EXPECT_EQ(QYScreenOffset(), QPoint(1024, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 300), QPointF(100, 300), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&viewer, &move);
    EXPECT_EQ(desktop().eventTap().pointerLocation(), QPointF(-924, 300)) << "on the projector";
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(1124, 150), QPointF(1124, 150), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&viewer, &click);
    }
    EXPECT_EQ(SimWorldState::read(desktop()).focusedWindow()->title, "editor");
}

} // namespace
