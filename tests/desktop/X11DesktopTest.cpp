#include "base/LYDataFileNames.h"
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "focus/FDSettings.h"
#include "platform/host/HostTestEnvironment.h"
#include "preview/PreviewGeometry.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFiles.h"
#include "support/LYTestHelper.h"
#include "support/LYXSession.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kOwn = "local.lanye.mac"; // the program in the simulated world

// The real program on a real X display with the icewm window manager, driven
// by real input (XTEST), as a person runs it: what the screen shows, what
// the window manager lists and what the state dump says.
class X11DesktopTest : public ::testing::Test {
  protected:
    ~X11DesktopTest() override {
        // What the screen showed when the test failed, for whoever looks into it.
        if (HasFailure() && session)
            session->screen().save(LYGrabFolder(host.root()) + "/" +
                                   QString(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                       .replace('/', '-') + // a parameter's number
                                   ".png");
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // A display of that size with its window manager, for this test.
    LYXSession &display(QSize size) {
        session = std::make_unique<LYXSession>(size);
        return *session;
    }
    // Starts the program on x with the world (the demo world when empty) and
    // the event script, if any, and waits until its windows are up.
    void start(LYXSession &x, const QByteArray &world = {}, const QByteArray &events = {}) {
        ASSERT_EQ(x.fault(), QString());
        ASSERT_TRUE(QDir().mkpath(dump()));
        x.watch(dump());
        QProcessEnvironment environment = x.environment(host.processEnvironment());
        if (!world.isEmpty()) {
            const QString path = host.root() + "/world.json";
            LYWriteTestFile(path, world);
            environment.insert("LANYE_WORLD", path);
        }
        if (!events.isEmpty()) {
            const QString path = host.root() + "/events.json";
            LYWriteTestFile(path, events);
            environment.insert("LANYE_EVENTS", path);
        }
        environment.insert("LANYE_STATE", dump() + "/state.json");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LYProgramPath(), {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(x.waitUntil([&] { return workspaceWindow(x) && !state().isEmpty(); }));
    }
    QString dump() const { return host.root() + "/dump"; }
    QJsonObject state() const {
        QFile file(dump() + "/state.json");
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // A panel of the program on screen: where only the chord was pressed, the app bar.
    bool appBarShown() const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["own"] == true && window["panel"] == true && window["onScreen"] == true)
                return true;
        return false;
    }
    QJsonObject window(const QString &title) const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["title"] == title)
                return window.toObject();
        return {};
    }
    // The program's windows the window manager manages.
    QList<quint32> programWindows(const LYXSession &x) const {
        QList<quint32> windows;
        for (quint32 client : x.clients())
            if (x.pid(client) == program.processId())
                windows << client;
        return windows;
    }
    quint32 workspaceWindow(const LYXSession &x) const { return programWindow(x, "岚页"); }
    quint32 viewerWindow(const LYXSession &x) const { return programWindow(x, "模拟桌面"); }
    quint32 programWindow(const LYXSession &x, const QString &titled) const {
        for (quint32 window : programWindows(x))
            if (x.title(window).startsWith(titled))
                return window;
        return 0;
    }
    // The workspace window, as the simulated desktop lists it, is minimized.
    bool workspaceListedMinimized() const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["own"] == true && window["panel"] == false &&
                window["title"].toString().startsWith("岚页"))
                return window["minimized"].toBool();
        return false;
    }
    // Minimizes the workspace window as the window manager's button does. An
    // activation of a window just shown, still on its way, may bring it back:
    // minimized again, it stays so.
    void minimizeWorkspace(LYXSession &x) {
        const quint32 workspace = workspaceWindow(x);
        ASSERT_TRUE(x.waitUntil([&] {
            if (!x.states(workspace).contains("_NET_WM_STATE_HIDDEN"))
                x.xdotool({"windowminimize", "--sync", QString::number(workspace)});
            return workspaceListedMinimized();
        })) << x.states(workspace).join(' ').toStdString();
    }
    // The button 添加应用… on the 应用切换 page, right of the 237 points of the
    // sidebar, in the bar 58 points above the bottom.
    QPoint addApplicationButton(const LYXSession &x) const {
        const QRect area = x.area(workspaceWindow(x));
        return QPoint(area.left() + 237 + 25 + 58, area.bottom() - 58 - 15);
    }
    QJsonObject application(const QString &bundleID) const {
        for (const QJsonValue &app : state()["applications"].toArray())
            if (app["bundleID"] == bundleID)
                return app.toObject();
        return {};
    }
    QPoint dockIcon(const QString &bundleID) const {
        for (const QJsonValue &item : state()["dock"].toObject()["items"].toArray())
            if (item["application"] == bundleID)
                return rect(item["frame"]).center();
        return {};
    }
    // Frames may lie between pixels (the demo world's Dock on a small screen).
    static QRect rect(const QJsonValue &frame) {
        const QJsonArray values = frame.toArray();
        return QRectF(values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), values[3].toDouble())
            .toRect();
    }
    // The Dock preview's panel while it shows.
    std::optional<QRect> dockPreview() const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["title"].toString().startsWith("Dock预览") && window["onScreen"] == true)
                return rect(window["frame"]);
        return std::nullopt;
    }
    static bool moveTo(const LYXSession &x, QPoint at) {
        return x.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    // A click into the simulated desktop.
    static bool clickDesktop(const LYXSession &x) {
        return x.xdotool({"mousemove", "300", "700", "click", "1"});
    }
    bool viewerSaysItHoldsKeyboard(const LYXSession &x) const {
        return x.title(viewerWindow(x)).contains("Ctrl+Alt+Shift+Esc");
    }
    // What a person waits for before typing into the simulated desktop: the
    // viewer's title says that it holds the keyboard, and the server says
    // that the keyboard is held.
    bool viewerHoldsKeyboard(LYXSession &x) const {
        return viewerSaysItHoldsKeyboard(x) && x.keyboardGrabbed();
    }
    // A click on the desktop gives the viewer the focus, and with it the
    // keyboard.
    void focusViewer(LYXSession &x) {
        ASSERT_TRUE(clickDesktop(x));
        ASSERT_TRUE(x.waitUntil([&] { return viewerHoldsKeyboard(x); }))
            << x.title(viewerWindow(x)).toStdString();
    }
    // The app bar's chord (Alt, then Super) held opens the app bar; then it goes up.
    void expectTheChordToOpenTheAppBar(LYXSession &x) {
        ASSERT_TRUE(x.xdotool({"keydown", "alt", "keydown", "super"}));
        EXPECT_TRUE(x.waitUntil([&] { return appBarShown(); }))
            << QJsonDocument(state()).toJson().toStdString();
        ASSERT_TRUE(x.xdotool({"keyup", "super", "keyup", "alt"}));
    }
    // The simulated desktop holds exactly these modifiers, as the state dump says.
    bool modifiersHeld(const QStringList &names) const {
        const QVariantList held = state()["modifiers"].toArray().toVariantList();
        return held.size() == names.size() &&
               std::all_of(names.begin(), names.end(),
                           [&](const QString &name) { return held.contains(name); });
    }
    // Gives the window the keyboard and types the keys once it has it: the
    // window manager names the window active as it gives it the focus, and
    // not necessarily after.
    static void typeInto(LYXSession &x, quint32 window, const QString &keys) {
        ASSERT_TRUE(x.xdotool({"windowactivate", "--sync", QString::number(window)}));
        ASSERT_TRUE(x.waitUntil([&] { return x.inputFocus() == window; }));
        ASSERT_TRUE(x.xdotool({"key", keys}));
    }
    // Ctrl+H in the workspace window hides the program: its windows leave.
    void hideProgram(LYXSession &x) {
        ASSERT_NO_FATAL_FAILURE(typeInto(x, workspaceWindow(x), "ctrl+h"));
        ASSERT_TRUE(x.waitUntil([&] { return !workspaceWindow(x) && application(kOwn)["hidden"] == true; }))
            << QJsonDocument(state()).toJson().toStdString();
    }
    void enableDockPreview() {
        QJsonObject settings = DPDefaultSettings();
        settings["enabled"] = true;
        LYWriteTestFile(LYDataFile(LYDockPreviewFileName), QJsonDocument(settings).toJson());
    }
    // The program's own windows are left out unless asked for: choosing one
    // would give it the keyboard.
    void enableWindowSwitcher(bool ownWindows = false) {
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = true;
        if (!ownWindows)
            settings["exclusions"] = QJsonArray{QJsonObject{{"bundleID", kOwn}, {"title", ""}, {"match", 0}}};
        LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(settings).toJson());
    }
    // Once the switcher has taken Command-Tab (Ctrl+Tab) from the system.
    void awaitWindowSwitcher(LYXSession &x) {
        ASSERT_TRUE(x.waitUntil([&] {
            return state()["symbolicHotKeys"].toObject()["commandTab"] == false &&
                   !state()["hotKeys"].toArray().isEmpty();
        })) << QJsonDocument(state()).toJson().toStdString();
    }
    bool switcherShown() const { return window("岚页 · 窗口切换")["onScreen"] == true; }
    // The workspace window as the window lists show it.
    QRect listedWorkspaceWindow() const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["own"] == true && window["panel"] == false &&
                window["title"].toString().startsWith("岚页"))
                return rect(window["frame"]);
        return QRect();
    }
    void enableFocusDimmer() {
        QJsonObject settings = FDDefaultSettings();
        settings["enabled"] = true;
        settings["animation"] = 0;
        LYWriteTestFile(LYDataFile(LYFocusFileName), QJsonDocument(settings).toJson());
    }

    HostTestEnvironment host;
    std::unique_ptr<LYXSession> session; // outlives the program, which is stopped first
    QProcess program;
};

// Two windows the workspace window, centred on the screen, leaves in view.
const QByteArray kWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 2400, 1000]}],
    "applications": [
        {"bundleID": "com.example.editor", "name": "Editor", "color": "#C03030", "windows": [
            {"title": "draft", "frame": [40, 100, 400, 300]}]},
        {"bundleID": "com.example.browser", "name": "Browser", "color": "#3050C0", "windows": [
            {"title": "news", "frame": [1960, 100, 400, 300], "focused": true}]}
    ],
    "dock": {"kept": ["com.example.editor", "com.example.browser"]}
})";
// The workspace window's menu bar, above its content, as Qt draws it here.
constexpr int kMenuBarHeight = 20;
// Where a click goes, and where the body of the window shows its colour away
// from the pointers (the real one, drawn into the framebuffer, and the
// simulated one).
const QPoint kClickEditor(60, 380), kClickBrowser(1980, 380);
const QPoint kInEditor(400, 380), kInBrowser(2320, 380);
// A window's body is drawn a little lighter than its application's colour.
const QColor kEditor = QColor("#C03030").lighter(115), kBrowser = QColor("#3050C0").lighter(115);

std::string rectText(const QRect &rect) {
    return QStringLiteral("[%1, %2, %3, %4]")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// Whether condition holds for that long, asked at every change meanwhile.
bool holdsFor(LYXSession &x, int milliseconds, const std::function<bool()> &condition) {
    QElapsedTimer clock;
    clock.start();
    QTimer end; // wakes the wait when the time is up
    end.start(milliseconds);
    bool held = true;
    x.waitUntil([&] {
        held = held && condition();
        return !held || clock.elapsed() >= milliseconds;
    });
    return held;
}

// What the region shows once it has stayed the same for half a second.
std::optional<QImage> steady(LYXSession &x, const QRect &region) {
    for (int tries = 0; tries < 20; ++tries) {
        const QImage seen = x.screen().copy(region);
        if (holdsFor(x, 500, [&] { return x.screen().copy(region) == seen; }))
            return seen;
    }
    return std::nullopt;
}

// Where a menu's items lie, top to bottom, as the picture of it shows them:
// the middles of its bands of dark text, right of the check marks. A
// disabled item's pale text is no band.
QList<int> menuItemRows(const QImage &menu) {
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < menu.height(); ++y) {
        bool text = false;
        for (int x = 24; x < menu.width() - 8 && !text; ++x)
            text = qGray(menu.pixel(x, y)) < 96;
        if (!text)
            continue;
        // Lines of one glyph lie a few pixels apart at most.
        if (!bands.isEmpty() && y - bands.back().second <= 4)
            bands.back().second = y;
        else
            bands.append({y, y});
    }
    QList<int> rows;
    for (const auto &[top, bottom] : bands)
        rows << (top + bottom) / 2;
    return rows;
}

bool darkened(const QColor &seen, const QColor &own, double intensity) {
    const auto near = [intensity](int value, int full) {
        return std::abs(value - full * (1 - intensity)) <= 2.5;
    };
    return near(seen.red(), own.red()) && near(seen.green(), own.green()) && near(seen.blue(), own.blue());
}

// With the dimmer on, only what the dimmer darkens is darkened: the focused
// window keeps exactly its colour, and a real click on another window
// reaches the simulated desktop, which focuses it, and the dimmer follows.
TEST_F(X11DesktopTest, TheDimmerDarkensAllButTheFocusedWindowAndFollowsARealClick) {
    LYXSession &x = display(QSize(2400, 1000));
    enableFocusDimmer();
    start(x, kWorld);
    const double intensity = FDDefaultSettings()["intensity"].toDouble();

    for (const auto &[click, focused, at, own, other, otherOwn] :
         {std::tuple{kClickBrowser, "news", kInBrowser, kBrowser, kInEditor, kEditor},
          std::tuple{kClickEditor, "draft", kInEditor, kEditor, kInBrowser, kBrowser}}) {
        SCOPED_TRACE(focused);
        ASSERT_TRUE(
            x.xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"}));
        ASSERT_TRUE(x.waitUntil([&] { return window(focused)["focused"] == true; }))
            << QJsonDocument(state()).toJson().toStdString();
        EXPECT_TRUE(x.waitUntil([&] {
            return x.pixel(at).rgb() == own.rgb() && darkened(x.pixel(other), otherOwn, intensity);
        })) << "focused "
            << x.pixel(at).name().toStdString() << ", other " << x.pixel(other).name().toStdString();
    }
}

// The same world with the Finder running: its desktop lies behind the windows.
const QByteArray kWorldWithFinder = QByteArray(kWorld).replace(
    R"("applications": [)", R"("applications": [{"bundleID": "com.apple.finder", "name": "Finder"},)");

// With the dimmer on, a real click on the empty desktop brings the Finder
// forward, and the dimmer withdraws that display's panel at once: no panel
// of the program stays above its standby alpha, and both windows show their
// own colour.
TEST_F(X11DesktopTest, ARealClickOnTheDesktopBringsTheFinderForwardAndTheDimmerWithdraws) {
    LYXSession &x = display(QSize(2400, 1000));
    enableFocusDimmer();
    start(x, kWorldWithFinder);
    const double intensity = FDDefaultSettings()["intensity"].toDouble();
    ASSERT_TRUE(x.waitUntil([&] { return darkened(x.pixel(kInEditor), kEditor, intensity); }));
    const auto panelsDarken = [&] {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["own"] == true && window["panel"] == true && window["onScreen"] == true &&
                window["alpha"].toDouble() > 0.0009765625 + 1e-9)
                return true;
        return false;
    };

    ASSERT_TRUE(clickDesktop(x));
    EXPECT_TRUE(x.waitUntil([&] { return state()["frontmost"] == "com.apple.finder"; }))
        << QJsonDocument(state()).toJson().toStdString();
    EXPECT_TRUE(x.waitUntil([&] {
        return !panelsDarken() && x.pixel(kInEditor).rgb() == kEditor.rgb() &&
               x.pixel(kInBrowser).rgb() == kBrowser.rgb();
    })) << "editor "
        << x.pixel(kInEditor).name().toStdString() << ", browser "
        << x.pixel(kInBrowser).name().toStdString();
}

// The program's panels are no windows of the taskbar or the pager: neither
// the dimmer's panels nor the app bar, which also never takes the keyboard.
TEST_F(X11DesktopTest, NoPanelOfTheProgramIsInTheTaskbar) {
    LYXSession &x = display(QSize(2400, 1000));
    enableFocusDimmer();
    start(x, kWorld);
    focusViewer(x);
    ASSERT_TRUE(x.xdotool({"keydown", "super", "keydown", "alt"}));
    EXPECT_TRUE(x.waitUntil([&] { return programWindows(x).size() >= 3; })) << "the app bar is up";
    for (quint32 window : programWindows(x)) {
        const QString title = x.title(window);
        if (title.startsWith("模拟桌面") || title.startsWith("岚页 —"))
            continue;
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(x.states(window).contains("_NET_WM_STATE_SKIP_TASKBAR"))
            << x.states(window).join(' ').toStdString();
        EXPECT_TRUE(x.states(window).contains("_NET_WM_STATE_SKIP_PAGER"));
        EXPECT_FALSE(x.states(window).contains("_NET_WM_STATE_FOCUSED")) << "a panel that takes no keyboard";
    }
    ASSERT_TRUE(x.xdotool({"keyup", "alt", "keyup", "super"}));
}

// An alert belongs to the window it is shown for: transient for it, as Linux
// dialogs are, and without a taskbar entry of its own. Here the confirmation
// of a link that a second launch hands over.
TEST_F(X11DesktopTest, AnAlertIsTransientForItsWindowAndHasNoTaskbarEntry) {
    LYXSession &x = display(QSize(2400, 1000));
    start(x, kWorld);
    QProcess second;
    second.setProcessEnvironment(program.processEnvironment());
    second.start(LYProgramPath(), {"lanye://restoreall"});
    ASSERT_TRUE(second.waitForFinished());
    quint32 alert = 0, workspace = 0;
    ASSERT_TRUE(x.waitUntil([&] {
        for (quint32 window : programWindows(x)) {
            if (x.title(window) == "岚页")
                alert = window;
            else if (x.title(window).startsWith("岚页 —"))
                workspace = window;
        }
        return alert != 0;
    }));
    EXPECT_EQ(x.transientFor(alert), workspace);
    EXPECT_TRUE(x.waitUntil([&] { return x.states(alert).contains("_NET_WM_STATE_SKIP_TASKBAR"); }))
        << x.states(alert).join(' ').toStdString();
}

// 添加应用… opens the open panel as a sheet of the workspace window:
// transient for it, without a taskbar entry of its own, listing the
// simulated desktop's applications, where the keyboard picks one that is
// installed and not running, and the app switcher lists it.
TEST_F(X11DesktopTest, AddingAnApplicationOpensASheetOfTheWorldsApplications) {
    LYXSession &x = display(QSize(2400, 1000));
    QJsonObject world = QJsonDocument::fromJson(kWorld).object();
    QJsonArray applications = world["applications"].toArray();
    applications.append(QJsonObject{{"bundleID", "com.example.mail"}, {"name", "Mail"}, {"running", false}});
    world["applications"] = applications;
    start(x, QJsonDocument(world).toJson());
    x.watch(LYDataFolder());
    const quint32 workspace = workspaceWindow(x);
    ASSERT_TRUE(moveTo(x, addApplicationButton(x)));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    quint32 panel = 0;
    ASSERT_TRUE(x.waitUntil([&] { return (panel = programWindow(x, "选择要快速切换的应用")) != 0; }));
    EXPECT_EQ(x.transientFor(panel), workspace);
    EXPECT_TRUE(x.waitUntil([&] { return x.states(panel).contains("_NET_WM_STATE_SKIP_TASKBAR"); }))
        << x.states(panel).join(' ').toStdString();

    // The keys go where the focus is: the sheet, once it has it.
    ASSERT_TRUE(x.waitUntil([&] { return x.inputFocus() == panel; }));
    ASSERT_TRUE(x.xdotool({"type", "Mail"}));
    ASSERT_TRUE(x.xdotool({"key", "Return"}));
    EXPECT_TRUE(x.waitUntil([&] {
        const QJsonObject settings =
            QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYSwitcherFileName))).object();
        return settings["applications"].toArray().size() == 1 &&
               settings["applications"][0]["bundleID"] == "com.example.mail";
    }));
    EXPECT_EQ(programWindow(x, "选择要快速切换的应用"), 0u);
}

// Scrolling the 专注遮罩 page with a real wheel, the pointer resting where
// the 突出窗口 pop-up is, scrolls the page: that pop-up and the 多屏方式 one
// that passes under the pointer next keep their settings, and focus.json
// stays as it was.
TEST_F(X11DesktopTest, TheWheelOverThePopUpsOfAPageScrollsThePageAndChangesNoSetting) {
    LYXSession &x = display(QSize(2400, 1000));
    LYWriteTestFile(LYDataFile(LYFocusFileName), QJsonDocument(FDDefaultSettings()).toJson());
    const auto file = [] { return LYReadTestFile(LYDataFile(LYFocusFileName)); };
    const QByteArray stored = file();
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    x.watch(LYDataFolder());
    const quint32 workspace = workspaceWindow(x);
    // Places in the window's content below its menu bar: the sidebar's
    // 专注遮罩 entry, the page's top (its 启用专注遮罩 row) and the 突出窗口
    // pop-up in the page's scroll view.
    const QPoint content = x.area(workspace).topLeft() + QPoint(0, kMenuBarHeight);
    const QPoint entry = content + QPoint(14 + 100, 130 + 36 * 4 + 17);
    const QRect pageTop(content + QPoint(237 + 12 + 16, 110), QSize(700, 60));
    const QPoint popup = content + QPoint(237 + 12 + 16 + 160 + 265, 110 + 442 + 18 + 16);

    ASSERT_TRUE(moveTo(x, entry));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    ASSERT_TRUE(x.waitUntil([&] { return x.title(workspace) == "岚页 — 专注遮罩"; }))
        << x.title(workspace).toStdString();
    ASSERT_TRUE(moveTo(x, popup));
    const std::optional<QImage> top = steady(x, pageTop);
    ASSERT_TRUE(top);
    for (int notch = 0; notch < 3; ++notch)
        ASSERT_TRUE(x.xdotool({"click", "5"}));

    EXPECT_TRUE(x.waitUntil([&] { return x.screen().copy(pageTop) != *top; })) << "the page scrolled";
    // Nor do the notches still on their way change it.
    EXPECT_TRUE(holdsFor(x, 1000, [&] { return file() == stored; })) << file().toStdString();
}

// Super stands for Control and Alt for Option in whichever order they go
// down: the window manager's own use of Super does not get in the way.
TEST_F(X11DesktopTest, TheAppBarChordOpensTheBarInEitherOrderOfItsKeys) {
    LYXSession &x = display(QSize(2400, 1000));
    start(x, kWorld);
    focusViewer(x);
    for (const QStringList &keys : {QStringList{"alt", "super"}, QStringList{"super", "alt"}}) {
        SCOPED_TRACE(keys.join(" then ").toStdString());
        ASSERT_TRUE(x.xdotool({"keydown", keys[0], "keydown", keys[1]}));
        EXPECT_TRUE(x.waitUntil([&] {
            return modifiersHeld({"control", "option"}) && appBarShown();
        })) << QJsonDocument(state()).toJson().toStdString();
        ASSERT_TRUE(x.xdotool({"keyup", keys[1], "keyup", keys[0]}));
        EXPECT_TRUE(x.waitUntil([&] { return !appBarShown(); }));
    }
}

// Right after the start a quick hand clicks into the desktop and holds the
// chord as soon as the viewer says that it has the keyboard: the program
// hears of the focus going to and fro between its windows well after it
// went, and must not let the keyboard go for a change already undone, or the
// window manager takes Super (its menu key).
TEST_F(X11DesktopTest, TheAppBarChordPressedWithTheClickThatGivesTheKeyboardOpensTheBar) {
    LYXSession &x = display(QSize(2400, 1000));
    start(x, kWorld);
    ASSERT_NO_FATAL_FAILURE(focusViewer(x));
    ASSERT_NO_FATAL_FAILURE(expectTheChordToOpenTheAppBar(x));
}

// Another program may hold the keyboard for a moment (the window manager
// does while its own menus are open): a click into the desktop cannot take
// it then, and the viewer does not say that it holds it. Once the other
// program lets go, the viewer takes the keyboard, and the chord reaches the
// simulated desktop.
TEST_F(X11DesktopTest, AKeyboardHeldElsewhereIsTakenOnceItIsLetGo) {
    LYXSession &x = display(QSize(2400, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    ASSERT_TRUE(x.grabKeyboard());
    ASSERT_TRUE(x.xdotool(
        {"mousemove", QString::number(kClickEditor.x()), QString::number(kClickEditor.y()), "click", "1"}));
    ASSERT_TRUE(x.waitUntil([&] { return window("draft")["focused"] == true; }));
    EXPECT_FALSE(viewerSaysItHoldsKeyboard(x)) << x.title(viewerWindow(x)).toStdString();

    x.letKeyboardGo();
    ASSERT_TRUE(x.waitUntil([&] { return viewerHoldsKeyboard(x); }))
        << x.title(viewerWindow(x)).toStdString();
    ASSERT_NO_FATAL_FAILURE(expectTheChordToOpenTheAppBar(x));
}

// A menu of the program holds the keyboard while it is open, and its grab
// let go lets go of the viewer's too. When the status menu closes on an item
// chosen with a click (启用 Dock 预览, which moves no focus), the viewer
// holds the keyboard again, and the window manager's shortcut for its third
// workspace (Ctrl+Alt+3) stays with the simulated desktop.
TEST_F(X11DesktopTest, TheViewerHoldsTheKeyboardAgainOnceTheStatusMenuClosesOnAnItem) {
    LYXSession &x = display(QSize(2400, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    x.watch(LYDataFolder());
    const qint64 pid = program.processId();
    ASSERT_TRUE(x.waitUntil([&] { return !x.trayIcons(pid).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(focusViewer(x));
    ASSERT_TRUE(moveTo(x, x.area(x.trayIcons(pid).front()).center()));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    ASSERT_TRUE(x.waitUntil([&] { return !x.popups(pid).isEmpty(); }));
    const QRect menu = x.area(x.popups(pid).front());
    const std::optional<QImage> shown = steady(x, menu);
    ASSERT_TRUE(shown);
    const QList<int> rows = menuItemRows(*shown);
    ASSERT_GE(rows.size(), 7) << "the items down to 启用 Dock 预览";

    ASSERT_TRUE(moveTo(x, QPoint(menu.center().x(), menu.top() + rows[6])));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    ASSERT_TRUE(x.waitUntil([&] {
        return x.popups(pid).isEmpty() &&
               QJsonDocument::fromJson(LYReadTestFile(LYDataFile(LYDockPreviewFileName)))["enabled"] == true;
    }));
    EXPECT_TRUE(x.waitUntil([&] { return viewerHoldsKeyboard(x); }))
        << x.title(viewerWindow(x)).toStdString();
    const qint64 workspace = x.currentDesktop();
    ASSERT_TRUE(x.xdotool({"keydown", "ctrl", "keydown", "alt"}));
    ASSERT_TRUE(x.waitUntil([&] { return modifiersHeld({"command", "option"}); }));
    ASSERT_TRUE(x.xdotool({"key", "3", "keyup", "alt", "keyup", "ctrl"}));
    ASSERT_TRUE(x.waitUntil([&] { return modifiersHeld({}); }));
    EXPECT_EQ(x.currentDesktop(), workspace);
}

// The app bar's preview takes the keyboard when it opens; its Esc passes the
// simulated event stream and then reaches the program, which closes it.
TEST_F(X11DesktopTest, EscapeClosesTheAppBarPreviewThatHasTheKeyboard) {
    LYXSession &x = display(QSize(2400, 1000));
    start(x, kWorld);
    focusViewer(x);
    const auto preview = [&] { return programWindow(x, "应用条预览"); };
    // The page's "预览应用条" button, placed from the workspace window's top left.
    ASSERT_TRUE(x.xdotool(
        {"mousemove", "--window", QString::number(workspaceWindow(x)), "1102", "234", "click", "1"}));
    ASSERT_TRUE(x.waitUntil([&] { return preview() != 0 && x.inputFocus() == preview(); }));
    ASSERT_TRUE(x.xdotool({"key", "Escape"}));
    EXPECT_TRUE(x.waitUntil([&] { return preview() == 0; }));
}

// On a small screen the demo world shrinks to the screen's work area, and
// the workspace window opens inside it, title bar and all.
TEST_F(X11DesktopTest, OnASmallScreenTheDemoWorldAndTheWorkspaceWindowFitTheWorkArea) {
    LYXSession &x = display(QSize(1366, 768));
    start(x);
    const QRect area = x.workArea();
    const QRect reach(0, 0, area.right() + 1, area.bottom() + 1);
    for (const QJsonValue &display : state()["displays"].toArray()) {
        const QJsonArray frame = display["frame"].toArray();
        const QRect shown(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
        EXPECT_TRUE(reach.contains(shown)) << display["name"].toString().toStdString();
    }
    EXPECT_TRUE(x.waitUntil([&] { return area.contains(x.frame(workspaceWindow(x))); }))
        << "the workspace window at " << rectText(x.frame(workspaceWindow(x))) << " in " << rectText(area);
}

// Hiding the program takes its windows away and nothing else: the viewer,
// which is the simulated screen, never leaves the real one, and the status
// item stays in the tray. A click on the program's icon in the simulated Dock
// unhides it and shows the workspace window, as a second launch does.
TEST_F(X11DesktopTest, HidingTheProgramLeavesTheViewerAndTheTrayAndItsDockIconOrASecondLaunchBringsItBack) {
    LYXSession &x = display(QSize(2400, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    const quint32 viewer = viewerWindow(x);
    ASSERT_TRUE(viewer);
    x.countUnmaps(viewer);
    const auto trayIconShown = [&] { return !x.trayIcons(program.processId()).isEmpty(); };
    ASSERT_TRUE(x.waitUntil(trayIconShown));
    const auto hide = [&] {
        ASSERT_NO_FATAL_FAILURE(hideProgram(x));
        EXPECT_TRUE(trayIconShown()) << "the status item stays";
        EXPECT_EQ(x.unmaps(viewer), 0) << "the viewer left the screen";
    };

    hide();
    const QPoint icon = dockIcon(kOwn);
    ASSERT_FALSE(icon.isNull()) << "the Dock icon stays";
    ASSERT_TRUE(x.xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"}));
    EXPECT_TRUE(x.waitUntil([&] { return workspaceWindow(x) && application(kOwn)["hidden"] == false; }))
        << "a click on the Dock icon";

    hide();
    QProcess second;
    second.setProcessEnvironment(program.processEnvironment());
    second.start(LYProgramPath(), {});
    ASSERT_TRUE(second.waitForFinished());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(x.waitUntil([&] { return workspaceWindow(x) && application(kOwn)["hidden"] == false; }))
        << "a second launch";
    EXPECT_EQ(x.unmaps(viewer), 0) << "the viewer left the screen";
    EXPECT_TRUE(trayIconShown());
}

// Minimized by the window manager, the workspace window comes back by
// every road that shows it, off the taskbar's list of minimized windows and
// the active window, as the simulated desktop lists it too: a click on the
// program's icon in the simulated Dock, 进入岚页设置… and 关于岚页 in the
// tray's menu, and a second start.
TEST_F(X11DesktopTest, AMinimizedWorkspaceWindowComesBackActiveByEveryRoadThatShowsIt) {
    LYXSession &x = display(QSize(2400, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    ASSERT_TRUE(x.waitUntil([&] { return !x.trayIcons(program.processId()).isEmpty(); }));
    // Opens the tray's menu and clicks the item at that height of it: its
    // items are 22 pixels high as Qt draws them here, its separators 2, and
    // the keyboard is the viewer's.
    const auto fromTrayMenu = [&](const std::function<int(const QRect &menu)> &row) {
        return [&x, this, row] {
            const QString icon = QString::number(x.trayIcons(program.processId()).value(0));
            ASSERT_TRUE(x.xdotool({"mousemove", "--window", icon, "4", "4", "click", "1"}));
            ASSERT_TRUE(x.waitUntil([&] { return !x.popups(program.processId()).isEmpty(); }));
            const QRect menu = x.area(x.popups(program.processId()).value(0));
            ASSERT_TRUE(moveTo(x, QPoint(menu.left() + 60, row(menu))));
            ASSERT_TRUE(x.xdotool({"click", "1"}));
        };
    };
    struct Road {
        const char *name;
        QString page; // in the window's title
        std::function<void()> showAgain;
    };
    const Road roads[] = {{"a click on its Dock icon", "应用切换",
                           [&] {
                               const QPoint icon = dockIcon(kOwn);
                               ASSERT_TRUE(x.xdotool({"mousemove", QString::number(icon.x()),
                                                      QString::number(icon.y()), "click", "1"}));
                           }},
                          {"进入岚页设置…, the first item of the tray's menu", "应用切换",
                           fromTrayMenu([](const QRect &menu) { return menu.top() + 11; })},
                          {"关于岚页, the item above the last of the tray's menu", "关于岚页",
                           fromTrayMenu([](const QRect &menu) { return menu.bottom() - 22 - 11; })},
                          {"a second start", "应用切换", [&] {
                               QProcess second;
                               second.setProcessEnvironment(program.processEnvironment());
                               second.start(LYProgramPath(), {});
                               ASSERT_TRUE(second.waitForFinished());
                           }}};
    const quint32 workspace = workspaceWindow(x);
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // Shown and active first, whatever the road before did.
        ASSERT_TRUE(x.xdotool({"windowactivate", "--sync", QString::number(workspace)}));
        ASSERT_NO_FATAL_FAILURE(minimizeWorkspace(x));
        ASSERT_NO_FATAL_FAILURE(road.showAgain());
        ASSERT_TRUE(x.waitUntil([&] { return x.title(workspace) == "岚页 — " + road.page; }))
            << x.title(workspace).toStdString();
        EXPECT_TRUE(x.waitUntil([&] {
            return !x.states(workspace).contains("_NET_WM_STATE_HIDDEN") && x.inputFocus() == workspace &&
                   !workspaceListedMinimized();
        })) << x.states(workspace).join(' ').toStdString()
            << ", the keyboard with " << x.inputFocus() << ", not " << workspace;
    }
}

// With a sheet attached (the open panel of 添加应用…), the minimized
// workspace window comes back with the sheet in front, which has the keyboard.
TEST_F(X11DesktopTest, AMinimizedWorkspaceWindowComesBackWithItsSheetInFront) {
    LYXSession &x = display(QSize(2400, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    const quint32 workspace = workspaceWindow(x);
    ASSERT_TRUE(moveTo(x, addApplicationButton(x)));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    quint32 sheet = 0;
    ASSERT_TRUE(x.waitUntil([&] {
        sheet = programWindow(x, "选择要快速切换的应用");
        return sheet && x.inputFocus() == sheet;
    }));
    ASSERT_NO_FATAL_FAILURE(minimizeWorkspace(x));

    const QPoint icon = dockIcon(kOwn);
    ASSERT_TRUE(x.xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"}));
    EXPECT_TRUE(x.waitUntil([&] {
        return !x.states(workspace).contains("_NET_WM_STATE_HIDDEN") &&
               !x.states(sheet).contains("_NET_WM_STATE_HIDDEN") && x.inputFocus() == sheet &&
               !workspaceListedMinimized();
    })) << x.states(workspace).join(' ').toStdString()
        << "; the sheet: " << x.states(sheet).join(' ').toStdString() << ", the keyboard with "
        << x.inputFocus();
}

// The dimmer's panels are no document windows: they stay when the program
// hides (Ctrl+H), and the dimming goes on with the application that comes
// forward, its focused window bright and the other darkened.
TEST_F(X11DesktopTest, HidingTheProgramLeavesTheDimmerDimmingAroundTheNextApplication) {
    LYXSession &x = display(QSize(2400, 1000));
    enableFocusDimmer();
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    const double intensity = FDDefaultSettings()["intensity"].toDouble();
    ASSERT_NO_FATAL_FAILURE(hideProgram(x));
    EXPECT_TRUE(x.waitUntil([&] {
        return state()["frontmost"] == "com.example.browser" && x.pixel(kInBrowser).rgb() == kBrowser.rgb() &&
               darkened(x.pixel(kInEditor), kEditor, intensity);
    })) << "editor "
        << x.pixel(kInEditor).name().toStdString() << ", browser "
        << x.pixel(kInBrowser).name().toStdString();
}

// Hidden and shown again, by a click on its Dock icon or by a second launch,
// the workspace window comes back where it was, on a small screen too.
class X11WorkspaceFrameTest : public X11DesktopTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(X11WorkspaceFrameTest, HiddenAndShownAgainTheWorkspaceWindowKeepsItsPlace) {
    LYXSession &x = display(GetParam());
    ASSERT_NO_FATAL_FAILURE(start(x));
    const auto frame = [&] { return x.frame(workspaceWindow(x)); };
    const QRect before = frame();
    ASSERT_TRUE(holdsFor(x, 500, [&] { return frame() == before; })) << rectText(frame());
    const std::pair<const char *, std::function<void()>> roads[] = {
        {"a click on its Dock icon",
         [&] {
             const QPoint icon = dockIcon(kOwn);
             ASSERT_TRUE(x.xdotool(
                 {"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"}));
         }},
        {"a second launch", [&] {
             QProcess second;
             second.setProcessEnvironment(program.processEnvironment());
             second.start(LYProgramPath(), {});
             ASSERT_TRUE(second.waitForFinished());
         }}};
    for (const auto &[road, showAgain] : roads) {
        SCOPED_TRACE(road);
        ASSERT_NO_FATAL_FAILURE(hideProgram(x));
        ASSERT_NO_FATAL_FAILURE(showAgain());
        ASSERT_TRUE(x.waitUntil([&] { return workspaceWindow(x) && application(kOwn)["hidden"] == false; }))
            << QJsonDocument(state()).toJson().toStdString();
        EXPECT_TRUE(holdsFor(x, 500, [&] { return frame() == before; }))
            << rectText(frame()) << ", before " << rectText(before);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, X11WorkspaceFrameTest,
                         ::testing::Values(QSize(1366, 768), QSize(1920, 1080)));

// A small main display and a large one beside it, which the script unplugs
// after a while: long enough for the test to put the workspace window on it
// and hide the program first.
const QByteArray kTwoDisplaysWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1280, 1000]},
                 {"name": "Side", "frame": [1280, 0, 1600, 1050]}]
})";
const QByteArray kSideUnpluggedLater = R"({"events": [
    {"type": "wait", "ms": 10000},
    {"type": "removeDisplay", "display": "Side"}
]})";

// The workspace window on a display that goes while the program is hidden
// (Ctrl+H) comes back, at a second start, on the display that stays, as the
// window server gathered it, not where it was over nothing. Its frame there
// is its own area: the window manager's border may reach past the display.
TEST_F(X11DesktopTest, TheWorkspaceWindowHiddenWhileItsDisplayGoesComesBackOnTheDisplayThatStays) {
    LYXSession &x = display(QSize(2880, 1050));
    ASSERT_NO_FATAL_FAILURE(start(x, kTwoDisplaysWorld, kSideUnpluggedLater));
    const QRect studio(0, 0, 1280, 1000), side(1280, 0, 1600, 1050);
    const auto listed = [&] { return listedWorkspaceWindow(); };
    ASSERT_TRUE(x.xdotool({"windowmove", "--sync", QString::number(workspaceWindow(x)), "1400", "100"}));
    ASSERT_TRUE(x.waitUntil([&] { return side.contains(listed()); })) << rectText(listed());
    ASSERT_NO_FATAL_FAILURE(hideProgram(x));
    ASSERT_EQ(state()["displays"].toArray().size(), 2)
        << "Side went before the program hid: too slow a start";

    ASSERT_TRUE(x.waitUntil([&] { return state()["displays"].toArray().size() == 1; }));
    QProcess second;
    second.setProcessEnvironment(program.processEnvironment());
    second.start(LYProgramPath(), {});
    ASSERT_TRUE(second.waitForFinished());
    ASSERT_TRUE(x.waitUntil([&] { return workspaceWindow(x) && application(kOwn)["hidden"] == false; }));
    EXPECT_TRUE(x.waitUntil([&] {
        return studio.contains(x.area(workspaceWindow(x))) && studio.contains(listed());
    })) << "on the screen "
        << rectText(x.area(workspaceWindow(x))) << ", listed " << rectText(listed());
}

// A main display with two windows; the script plugs a projector in left of
// it and drags the editor's window onto it by its title bar.
const QByteArray kProjectorWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1400, 900]}],
    "applications": [
        {"bundleID": "com.example.editor", "name": "Editor", "color": "#C03030", "windows": [
            {"title": "draft", "frame": [40, 100, 400, 300]}]},
        {"bundleID": "com.example.browser", "name": "Browser", "color": "#3050C0", "windows": [
            {"title": "news", "frame": [40, 450, 400, 300], "focused": true}]}
    ],
    "dock": {"kept": ["com.example.editor", "com.example.browser"]}
})";
const QByteArray kProjectorPluggedInLeft = R"({"events": [
    {"type": "addDisplay", "name": "Projector", "frame": [-1024, 0, 1024, 768]},
    {"type": "mouseDown", "at": [200, 110]},
    {"type": "move", "to": [-824, 210]},
    {"type": "mouseUp", "at": [-824, 210]}
]})";

// A display plugged in left of the main one shows on the screen, the two
// together from the top left of the work area: the window dragged onto it
// shows there, the program's window is where the viewer shows its simulated
// frame, and the real pointer and clicks reach both displays.
TEST_F(X11DesktopTest, ADisplayLeftOfTheMainOneShowsAndThePointerAndTheProgramsWindowsFollow) {
    LYXSession &x = display(QSize(2600, 1000));
    ASSERT_NO_FATAL_FAILURE(start(x, kProjectorWorld, kProjectorPluggedInLeft));
    ASSERT_TRUE(x.waitUntil([&] {
        return state()["displays"].toArray().size() == 2 &&
               window("draft")["frame"] == QJsonArray{-984, 200, 400, 300};
    })) << QJsonDocument(state()).toJson().toStdString();
    const QPoint offset = x.workArea().topLeft() + QPoint(1024, 0);

    const QPoint inDraft = QPoint(-684, 450) + offset;
    EXPECT_TRUE(x.waitUntil([&] { return x.pixel(inDraft).rgb() == kEditor.rgb(); }))
        << "the window on the projector shows " << x.pixel(inDraft).name().toStdString();
    EXPECT_TRUE(x.waitUntil([&] {
        const quint32 workspace = workspaceWindow(x);
        return workspace && x.area(workspace) == listedWorkspaceWindow().translated(offset);
    })) << "on the screen "
        << rectText(x.area(workspaceWindow(x))) << ", listed " << rectText(listedWorkspaceWindow());

    ASSERT_TRUE(moveTo(x, QPoint(-300, 650) + offset));
    EXPECT_TRUE(x.waitUntil([&] {
        return state()["pointer"] == QJsonArray{-300, 650};
    })) << QJsonDocument(state()["pointer"].toArray()).toJson().toStdString();
    ASSERT_TRUE(x.xdotool(
        {"mousemove", QString::number(offset.x() + 240), QString::number(offset.y() + 600), "click", "1"}));
    EXPECT_TRUE(x.waitUntil([&] { return window("news")["focused"] == true; }))
        << "a click on the main display";
}

// Mail's notes minimized on the side display, which the script unplugs after
// a while, and then holds Shift: once the dump shows it held, the program has
// heard of the windows the window server moved.
const QByteArray kNotesMinimizedOnSideWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1280, 1000]},
                 {"name": "Side", "frame": [1280, 0, 1600, 1050]}],
    "applications": [{"bundleID": "com.example.mail", "name": "Mail", "windows": [
        {"title": "notes", "frame": [1500, 300, 600, 400], "minimized": true}]}]
})";
const QByteArray kSideUnpluggedLaterThenShift = R"({"events": [
    {"type": "wait", "ms": 10000},
    {"type": "removeDisplay", "display": "Side"},
    {"type": "modifiers", "modifiers": ["shift"]}
]})";

// Minimized windows on a display that goes stay minimized on the display
// that stays: the workspace window stays iconified on the real screen too,
// and restored, shows there, where the window server put it.
TEST_F(X11DesktopTest, MinimizedWindowsOnADisplayThatGoesStayMinimized) {
    LYXSession &x = display(QSize(2880, 1050));
    ASSERT_NO_FATAL_FAILURE(start(x, kNotesMinimizedOnSideWorld, kSideUnpluggedLaterThenShift));
    const QRect studio(0, 0, 1280, 1000), side(1280, 0, 1600, 1050);
    const quint32 workspace = workspaceWindow(x);
    const auto listed = [&](const QString &title) {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["title"].toString().startsWith(title))
                return window.toObject();
        return QJsonObject();
    };
    ASSERT_TRUE(x.xdotool({"windowmove", "--sync", QString::number(workspace), "1400", "100"}));
    ASSERT_TRUE(x.waitUntil([&] { return side.contains(rect(listed("岚页")["frame"])); }));
    ASSERT_TRUE(x.xdotool({"windowminimize", "--sync", QString::number(workspace)}));
    ASSERT_TRUE(x.waitUntil([&] { return listed("岚页")["minimized"] == true; }));
    ASSERT_EQ(state()["displays"].toArray().size(), 2)
        << "Side went before the window was minimized: too slow a start";

    ASSERT_TRUE(x.waitUntil([&] { return state()["modifiers"] == QJsonArray({"shift"}); }));
    const auto minimized = [&](const QString &title) {
        return listed(title)["minimized"] == true && studio.contains(rect(listed(title)["frame"]));
    };
    EXPECT_TRUE(holdsFor(x, 500,
                         [&] {
                             return minimized("岚页") && minimized("notes") &&
                                    x.states(workspace).contains("_NET_WM_STATE_HIDDEN");
                         }))
        << QJsonDocument(state()).toJson().toStdString() << x.states(workspace).join(' ').toStdString();

    ASSERT_TRUE(x.xdotool({"windowactivate", "--sync", QString::number(workspace)}));
    EXPECT_TRUE(x.waitUntil([&] {
        return studio.contains(x.area(workspace)) && studio.contains(rect(listed("岚页")["frame"])) &&
               listed("岚页")["minimized"] == false;
    })) << "on the screen "
        << rectText(x.area(workspace)) << ", listed " << rectText(rect(listed("岚页")["frame"]));
}

// A Dock with an application of one window beside a room of bare screen.
const QByteArray kPreviewWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1600, 900]}],
    "applications": [
        {"bundleID": "com.example.player", "name": "Player", "color": "#FA586A", "windows": [
            {"title": "song", "frame": [60, 80, 500, 300]}]},
        {"bundleID": "com.example.editor", "name": "Editor", "color": "#C03030", "windows": [
            {"title": "draft", "frame": [900, 80, 500, 300], "focused": true}]}
    ],
    "dock": {"kept": ["com.example.player", "com.example.editor"]}
})";

// The real pointer off the viewer takes the simulated one off the simulated
// desktop: the Dock's hover ends, a shown preview closes, and back on the
// viewer the pointer is where it came in. From an icon onto the preview's
// cards, a real panel over the viewer, it travels on, and after a click on
// a card it is where the click was.
TEST_F(X11DesktopTest, ThePointerLeavingTheViewerLeavesTheSimulatedDesktopAndTheDockPreviewCloses) {
    LYXSession &x = display(QSize(1920, 1000));
    enableDockPreview();
    ASSERT_NO_FATAL_FAILURE(start(x, kPreviewWorld));
    // The icons move aside once the program's own joins them.
    ASSERT_TRUE(x.waitUntil([&] { return !dockIcon(kOwn).isNull(); }));
    const QPoint icon = dockIcon("com.example.player");
    const auto rest = [&] {
        return moveTo(x, icon + QPoint(8, 8)) && moveTo(x, icon) &&
               x.waitUntil([&] { return dockPreview().has_value(); });
    };
    const auto pointerAt = [&](QPoint at) { return state()["pointer"] == QJsonArray{at.x(), at.y()}; };

    ASSERT_TRUE(rest()) << QJsonDocument(state()).toJson().toStdString();
    ASSERT_TRUE(moveTo(x, QPoint(1800, 500))) << "the bare screen beside the viewer";
    EXPECT_TRUE(x.waitUntil([&] {
        return !dockPreview() && state()["dock"].toObject()["hovered"].isNull() &&
               state()["pointer"].isNull();
    })) << QJsonDocument(state()).toJson().toStdString();
    ASSERT_TRUE(moveTo(x, QPoint(700, 450)));
    EXPECT_TRUE(x.waitUntil([&] { return pointerAt(QPoint(700, 450)); })) << "back where it came in";

    ASSERT_TRUE(rest());
    const QRect panel = *dockPreview();
    const QPoint card = panel.center();
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE(moveTo(x, icon + (card - icon) * step / 8));
    EXPECT_TRUE(x.waitUntil([&] { return pointerAt(card); })) << "the pointer on the panel";
    EXPECT_TRUE(holdsFor(x, 1500, [&] { return dockPreview().has_value(); })) << "the preview stays";
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    EXPECT_TRUE(x.waitUntil([&] { return !dockPreview() && window("song")["focused"] == true; }));
    EXPECT_TRUE(pointerAt(card)) << QJsonDocument(state()).toJson().toStdString();
}

// An application's bundle may lie at a path of tens of thousands of
// characters: the real pointer resting on its Dock icon opens its preview.
TEST_F(X11DesktopTest, ThePreviewOfAnApplicationAtAVeryLongPathOpensOnItsDockIcon) {
    LYXSession &x = display(QSize(1920, 1000));
    enableDockPreview();
    QJsonObject world = QJsonDocument::fromJson(kPreviewWorld).object();
    QJsonArray applications = world["applications"].toArray();
    QJsonObject player = applications[0].toObject();
    player["path"] = "/Applications/" + QString(60000, 'd') + "/Player.app";
    applications[0] = player;
    world["applications"] = applications;
    ASSERT_NO_FATAL_FAILURE(start(x, QJsonDocument(world).toJson()));
    ASSERT_TRUE(x.waitUntil([&] { return !dockIcon(kOwn).isNull(); }));
    const QPoint icon = dockIcon("com.example.player");
    ASSERT_TRUE(moveTo(x, icon + QPoint(8, 8)) && moveTo(x, icon));
    EXPECT_TRUE(x.waitUntil([&] { return dockPreview().has_value(); }))
        << "hovered: " << QJsonDocument(state()["dock"].toObject()).toJson().left(300).toStdString();
}

// A window of the program covers what lies under it: the real pointer
// resting on the workspace window where it covers the simulated Dock is not
// on the Dock's icon beneath (the Dock is in front of a regular window in the
// world, so the pointer is off the simulated desktop once the program has
// the move), and no preview opens over the window.
TEST_F(X11DesktopTest, TheWorkspaceWindowOverTheDockHidesItsIconsFromThePointer) {
    LYXSession &x = display(QSize(1920, 1000));
    enableDockPreview();
    ASSERT_NO_FATAL_FAILURE(start(x, kPreviewWorld));
    ASSERT_TRUE(x.waitUntil([&] { return !dockIcon(kOwn).isNull(); }));
    const QPoint icon = dockIcon("com.example.player");
    const quint32 workspace = workspaceWindow(x);
    // The pointer on the bare simulated desktop first, so that its going is the program's doing.
    ASSERT_TRUE(moveTo(x, QPoint(100, 600)));
    ASSERT_TRUE(x.waitUntil([&] { return state()["pointer"] == QJsonArray{100, 600}; }));
    ASSERT_TRUE(x.xdotool({"windowmove", QString::number(workspace), QString::number(icon.x() - 200),
                           QString::number(icon.y() - 300)}));
    ASSERT_TRUE(x.waitUntil([&] { return x.frame(workspace).contains(icon + QPoint(8, 8)); }));

    ASSERT_TRUE(moveTo(x, icon + QPoint(8, 8)) && moveTo(x, icon));
    EXPECT_TRUE(x.waitUntil([&] { return state()["pointer"].isNull(); }))
        << QJsonDocument(state()).toJson().toStdString();
    EXPECT_TRUE(holdsFor(x, 1500, [&] {
        return !dockPreview() && state()["dock"].toObject()["hovered"].isNull();
    })) << QJsonDocument(state()).toJson().toStdString();
}

// A start that cannot take its lock (here the lock file is a folder) has
// said why on standard error, which a person who started it from the desktop
// never sees: an alert says it before the program ends.
TEST_F(X11DesktopTest, AStartThatCannotTakeItsLockSaysWhyInAnAlert) {
    LYXSession &x = display(QSize(1366, 768));
    ASSERT_EQ(x.fault(), QString());
    const QString lock = LYDataFile(".instance.lock");
    ASSERT_TRUE(QDir().mkpath(lock));
    program.setProcessEnvironment(x.environment(host.processEnvironment()));
    program.start(LYProgramPath(), {});
    ASSERT_TRUE(program.waitForStarted());
    quint32 alert = 0;
    x.waitUntil([&] {
        alert = programWindows(x).value(0);
        return alert != 0 || program.state() == QProcess::NotRunning;
    });
    ASSERT_NE(alert, 0u) << "no alert; the program ended with " << program.exitCode();
    EXPECT_EQ(x.title(alert), "岚页");

    ASSERT_NO_FATAL_FAILURE(typeInto(x, alert, "Return"));
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains("无法打开实例锁文件“" + lock + "”：是文件夹")) << err.toStdString();
    EXPECT_TRUE(err.contains("提示：岚页无法启动")) << err.toStdString();
}

// Five windows to switch among, clear of the workspace window in the middle.
const QByteArray kSwitcherWorld = R"({
    "displays": [{"name": "Studio", "frame": [0, 0, 1920, 1000]}],
    "applications": [
        {"bundleID": "com.example.a", "name": "A", "windows": [{"title": "a", "frame": [20, 60, 300, 200]}]},
        {"bundleID": "com.example.b", "name": "B", "windows": [{"title": "b", "frame": [20, 300, 300, 200]}]},
        {"bundleID": "com.example.c", "name": "C", "windows": [{"title": "c", "frame": [20, 540, 300, 200]}]},
        {"bundleID": "com.example.d", "name": "D", "windows": [{"title": "d", "frame": [1600, 60, 300, 200]}]},
        {"bundleID": "com.example.e", "name": "E", "windows": [
            {"title": "e", "frame": [1600, 300, 300, 200], "focused": true}]}
    ]
})";

// The window switcher on, its Command-Tab (Ctrl+Tab) taken over from the
// system, and the viewer holding the keyboard.
class X11SwitcherTest : public X11DesktopTest {
  protected:
    void SetUp() override {
        LYXSession &x = display(QSize(1920, 1000));
        enableWindowSwitcher();
        ASSERT_NO_FATAL_FAILURE(start(x, kSwitcherWorld));
        ASSERT_NO_FATAL_FAILURE(awaitWindowSwitcher(x));
        ASSERT_NO_FATAL_FAILURE(focusViewerOnC(x));
    }

    // The click that gives the viewer the keyboard lands on window c, which
    // comes forward once the simulated desktop has the click: what the
    // switcher then switches from.
    void focusViewerOnC(LYXSession &x) {
        ASSERT_NO_FATAL_FAILURE(focusViewer(x));
        ASSERT_TRUE(x.waitUntil([&] { return focusedTitle() == "c"; }))
            << QJsonDocument(state()).toJson().toStdString();
    }

    QString focusedTitle() const {
        for (const QJsonValue &window : state()["windows"].toArray())
            if (window["focused"] == true)
                return window["title"].toString();
        return {};
    }
    // Holds Ctrl and presses Tab: the panel comes up with the keyboard.
    void open(LYXSession &x) {
        ASSERT_TRUE(x.xdotool({"keydown", "ctrl", "key", "Tab"}));
        ASSERT_TRUE(x.waitUntil([&] { return switcherShown(); }))
            << QJsonDocument(state()).toJson().toStdString();
    }
    // Letting Ctrl go commits: the panel closes, the chosen window comes
    // forward, the simulated desktop holds no modifier any more and the
    // viewer holds the keyboard again.
    void expectCommitOnRelease(LYXSession &x, const QString &before) {
        ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}));
        ASSERT_TRUE(x.waitUntil([&] {
            return !switcherShown() && state()["modifiers"].toArray().isEmpty() && focusedTitle() != before &&
                   viewerHoldsKeyboard(x);
        })) << QJsonDocument(state()).toJson().toStdString()
            << "the viewer: " << x.title(viewerWindow(x)).toStdString();
    }
};

// Round after round, with or without a key pressed in the panel meanwhile,
// letting Ctrl go commits. Each row waits for what its key did before Ctrl
// goes up.
TEST_F(X11SwitcherTest, LettingTheModifierGoCommitsInEveryRoundWhateverWasPressedInThePanel) {
    LYXSession &x = *session;
    const auto windowsLeft = [&] {
        int shown = 0;
        for (const QJsonValue &window : state()["windows"].toArray())
            shown += window["own"] == false && window["minimized"] == false ? 1 : 0;
        return shown;
    };
    struct Round {
        const char *name;
        QStringList keys; // pressed in the panel, Ctrl held
        int windowsGone;  // what the keys take away
    };
    const Round rounds[] = {
        {"Ctrl+Tab", {}, 0},
        {"Ctrl+Tab again", {}, 0},
        {"⌘M in the panel", {"m"}, 1},
        {"Ctrl+Tab after ⌘M", {}, 0},
        {"Tab, then Shift+Tab as one chord", {"Tab", "shift+Tab"}, 0},
        {"⌘W in the panel", {"w"}, 1},
        {"Ctrl+Tab after ⌘W", {}, 0},
    };
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.name);
        const QString before = focusedTitle();
        const int left = windowsLeft();
        ASSERT_NO_FATAL_FAILURE(open(x));
        for (const QString &key : round.keys)
            ASSERT_TRUE(x.xdotool({"key", key}));
        ASSERT_TRUE(x.waitUntil([&] { return windowsLeft() == left - round.windowsGone; }));
        ASSERT_NO_FATAL_FAILURE(expectCommitOnRelease(x, before));
    }
}

// The panel that took the keyboard from the viewer closes, and the keyboard
// stays held: however late the program hears of the focus coming back to the
// viewer (here it is stopped as the panel goes), there is no moment in which
// the window manager would take a key.
TEST_F(X11SwitcherTest, TheKeyboardStaysHeldAsThePanelThatHadItCloses) {
    LYXSession &x = *session;
    const QString before = focusedTitle();
    ASSERT_NO_FATAL_FAILURE(open(x));
    quint32 panel = 0;
    ASSERT_TRUE(x.waitUntil([&] { return (panel = programWindow(x, "岚页 · 窗口切换")) != 0; }));
    x.countUnmaps(panel);
    ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(x.waitUntil([&] { return x.unmaps(panel) > 0; }));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGSTOP), 0);
    const bool held = x.keyboardGrabbed();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGCONT), 0);
    EXPECT_TRUE(held) << "the keyboard was let go as the panel closed";
    EXPECT_TRUE(x.waitUntil([&] {
        return !switcherShown() && focusedTitle() != before && viewerHoldsKeyboard(x);
    })) << QJsonDocument(state()).toJson().toStdString();
}

// Ctrl goes up while the keyboard is elsewhere: in another window of the
// program, which keeps its keys, or with another program (the window
// manager's taskbar), which the program hears nothing of until it has the
// keyboard again. The release commits all the same.
TEST_F(X11SwitcherTest, LettingTheModifierGoCommitsWhereverTheKeyboardIs) {
    LYXSession &x = *session;
    struct Road {
        const char *name;
        QStringList away, back; // xdotool's words
    };
    const Road roads[] = {
        {"in the workspace window", {"windowfocus", "--sync", QString::number(workspaceWindow(x))}, {}},
        {"with the taskbar, then the viewer again",
         {"search", "--name", "^TaskBar$", "windowfocus", "--sync"},
         {"windowfocus", "--sync", QString::number(viewerWindow(x))}},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(focusViewerOnC(x));
        const QString before = focusedTitle();
        ASSERT_NO_FATAL_FAILURE(open(x));
        ASSERT_TRUE(x.xdotool(road.away));
        ASSERT_TRUE(x.waitUntil([&] { return !viewerSaysItHoldsKeyboard(x); }));
        ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}));
        if (!road.back.isEmpty()) {
            ASSERT_TRUE(x.xdotool(road.back));
        }
        EXPECT_TRUE(x.waitUntil([&] {
            return !switcherShown() && state()["modifiers"].toArray().isEmpty() && focusedTitle() != before;
        })) << QJsonDocument(state()).toJson().toStdString();
    }
}

// The workspace window, framed by the window manager, stays a card of the
// window switcher: the window lists and the switcher's scan see one frame of
// it. Clicks and a drag on the simulated desktop meanwhile; the drag changes
// the window list, so the opening reads the windows anew.
TEST_F(X11DesktopTest, TheWorkspaceWindowFramedByTheWindowManagerStaysACardOfTheWindowSwitcher) {
    LYXSession &x = display(QSize(2400, 1000));
    enableWindowSwitcher(true);
    ASSERT_NO_FATAL_FAILURE(start(x, kWorld));
    ASSERT_NO_FATAL_FAILURE(awaitWindowSwitcher(x));
    const quint32 workspace = workspaceWindow(x);
    ASSERT_TRUE(x.waitUntil([&] { return x.frame(workspace) != x.area(workspace); })) << "framed";
    ASSERT_NO_FATAL_FAILURE(focusViewer(x));
    for (const QPoint &at : {kClickEditor, kClickBrowser, kClickEditor, kClickBrowser})
        ASSERT_TRUE(x.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(
        x.xdotool({"mousemove", "240", "112", "mousedown", "1", "mousemove", "300", "160", "mouseup", "1"}));
    ASSERT_TRUE(x.waitUntil([&] {
        return window("draft")["frame"] == QJsonArray{100, 148, 400, 300};
    })) << QJsonDocument(window("draft")).toJson().toStdString();

    ASSERT_TRUE(x.xdotool({"keydown", "ctrl", "key", "Tab"}));
    ASSERT_TRUE(x.waitUntil([&] { return switcherShown(); }));
    const QRect visible = rect(state()["displays"][0]["visibleFrame"]);
    const auto panelWidth = [&](qint64 cards) {
        return qRound(LYWindowPickerLayoutForItems(cards, WSDefaultSettings()["height"].toDouble(),
                                                   std::max(visible.width() - 64.0, 200.0),
                                                   std::max(visible.height() - 64.0, 160.0))
                          .panelWidth);
    };
    ASSERT_NE(panelWidth(3), panelWidth(2));
    EXPECT_EQ(rect(window("岚页 · 窗口切换")["frame"]).width(), panelWidth(3))
        << "three cards, the workspace window's among them";
    ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}));
    EXPECT_TRUE(x.waitUntil([&] { return !switcherShown(); }));
}

} // namespace
