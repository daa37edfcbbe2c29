/*
 * Reads a JSON world description into a SimWorld and refuses it whole at the first fault. Parsing
 * comes first, then WorldReader walks the document section by section, checking each value through
 * a shared SimJsonReader that remembers the failure. Sections are read in a fixed order, because
 * later ones are checked against what earlier ones collected: windows against displays, Dock and
 * player against applications. Code after a fault may go on with placeholder values, so loops and
 * indexing check failed() first, and the partly filled world is dropped at the end.
 */
#include "platform/sim/SimWorldFile.h"

#include "platform/sim/SimJsonReader.h"

#include <QFile>
#include <climits>

namespace {

const QString kKind = QStringLiteral("世界文件");

// The length check matters because QColor also accepts colour names and forms such as #RGB and
// #AARRGGBB.
bool isColor(const QString &text) {
    return text.size() == 7 && text.startsWith('#') && QColor(text).isValid();
}

// "/.app" is exactly five characters, so the size check demands a name before the suffix.
bool isBundlePath(const QString &text) {
    return text.startsWith('/') && text.endsWith(QLatin1String(".app")) && text.size() > 5;
}

// Reads the document into a world; every fault goes to the reader, which
// keeps the first.
class WorldReader {
  public:
    explicit WorldReader(SimJsonReader &reader) : reader_(reader) {}

    // Displays must come before applications, whose windows are matched to them, and applications
    // before the Dock and the player, which name them. An optional section that is absent leaves
    // its std::optional empty.
    SimWorld read() {
        const SimJsonPlace root = reader_.root();
        if (!reader_.object(root, {"displays", "applications", "dock", "pointer", "player"}))
            return {};
        readDisplays(root["displays"]);
        readApplications(root["applications"]);
        if (root["dock"].present())
            readDock(root["dock"]);
        if (root["pointer"].present())
            world_.pointer = reader_.point(root["pointer"]);
        if (root["player"].present())
            readPlayer(root["player"]);
        // Waits for both sections: the margins depend on the Dock's orientation, and the main
        // display is at the front only after readDisplays() has moved it there.
        if (world_.dock && !world_.displays.empty())
            world_.displays.front().spec.reserved = SimDock::reservedMargins(world_.dock->orientation);
        return world_;
    }

  private:
    void readDisplays(const SimJsonPlace &at) {
        const qsizetype count = reader_.array(at, true);
        if (count == 0)
            reader_.fail(at, QStringLiteral("至少要有一个显示器"));
        // -1 stands for no display marked as main so far; it also lets a second mark be noticed.
        qsizetype main = -1;
        QStringList names, uuids;
        for (qsizetype i = 0; i < count && !reader_.failed(); ++i) {
            const SimJsonPlace place = at[i];
            if (!reader_.object(place, {"name", "frame", "main", "uuid", "spaces", "currentSpace"}))
                return;
            SimWorldDisplay display;
            // The default name counts from 1 and takes part in the duplicate check, so it can
            // clash with a name given explicitly.
            display.spec.name = reader_.name(place["name"], QStringLiteral("显示器 %1").arg(i + 1));
            if (names.contains(display.spec.name))
                reader_.fail(place["name"], QStringLiteral("与另一个显示器同名"));
            names << display.spec.name;
            display.spec.bounds = reader_.displayFrame(place["frame"]);
            display.spec.uuid = reader_.uuid(place["uuid"], QString());
            // Displays without a UUID do not clash with each other.
            if (!display.spec.uuid.isEmpty() && uuids.contains(display.spec.uuid))
                reader_.fail(place["uuid"], QStringLiteral("与另一个显示器的 UUID 相同"));
            uuids << display.spec.uuid;
            display.spaces = reader_.integer(place["spaces"], 1, 16, 1);
            // Needs display.spaces read first, as that is its upper limit: with 2 Spaces, only 1
            // or 2 is accepted.
            display.currentSpace = reader_.integer(place["currentSpace"], 1, display.spaces, 1);
            if (reader_.boolean(place["main"], false)) {
                if (main >= 0)
                    reader_.fail(place["main"], QStringLiteral("只能有一个主显示器"));
                main = i;
            }
            world_.displays.push_back(display);
        }
        // An empty list has failed by now, so the indexing below finds at least one display.
        if (reader_.failed())
            return;
        // With no display marked, the first one is the main one.
        main = std::max<qsizetype>(main, 0);
        // Must precede the rotation: `main` is still the index in the document, which the
        // message's place needs.
        if (world_.displays[size_t(main)].spec.bounds.topLeft() != QPointF(0, 0))
            reader_.fail(at[main]["frame"],
                         QStringLiteral("主显示器的左上角应在 [0, 0]：全局坐标以它为原点"));
        // Moves the main display to the front and keeps the order of the others: with main = 2, A
        // B C becomes C A B.
        std::rotate(world_.displays.begin(), world_.displays.begin() + main,
                    world_.displays.begin() + main + 1);
        // Filled after the rotation, so that an index into bounds_ is also one into
        // world_.displays.
        for (const SimWorldDisplay &display : world_.displays)
            bounds_ << display.spec.bounds;
    }

    void readApplications(const SimJsonPlace &at) {
        const qsizetype count = reader_.array(at);
        for (qsizetype i = 0; i < count && !reader_.failed(); ++i) {
            const SimJsonPlace place = at[i];
            if (!reader_.object(place, {"bundleID", "name", "path", "activationPolicy", "color", "running",
                                        "hidden", "windows"}))
                return;
            SimWorldApplication app;
            app.spec.bundleID = reader_.name(place["bundleID"]);
            if (bundleIDs_.contains(app.spec.bundleID))
                reader_.fail(place["bundleID"], QStringLiteral("与另一个应用的相同"));
            app.spec.name = reader_.name(place["name"]);
            app.spec.path =
                reader_.string(place["path"], QStringLiteral("/Applications/%1.app").arg(app.spec.name));
            if (!reader_.failed() && !isBundlePath(app.spec.path))
                reader_.fail(place["path"], QStringLiteral("应为以 / 开头、以 .app 结尾的路径"));
            static const QStringList policies{"regular", "accessory", "prohibited"};
            // The index in the list is cast to the enum, so the names must stay in the order of
            // LYActivationPolicy's values.
            app.spec.activationPolicy = LYActivationPolicy(policies.indexOf(
                reader_.choice(place["activationPolicy"], policies, QStringLiteral("regular"))));
            const QString color = reader_.string(place["color"], QString());
            // Only a colour that is given is checked; leaving it out is no fault.
            if (place["color"].present() && !reader_.failed() && !isColor(color))
                reader_.fail(place["color"], QStringLiteral("应为 #RRGGBB 形式的颜色"));
            app.spec.color = QColor(color);
            app.running = reader_.boolean(place["running"], true);
            app.hidden = reader_.boolean(place["hidden"], false);
            if (app.hidden && !app.running)
                reader_.fail(place["hidden"], QStringLiteral("不在运行的应用不能隐藏"));
            const qsizetype windows = reader_.array(place["windows"]);
            // An empty array differs from none: "windows": [] gives an empty list, so the
            // application opens no window at launch, while a missing key leaves nullopt and the
            // default window. It must also be set before the loop below appends to it.
            if (!app.running && place["windows"].present())
                app.windowsAtLaunch.emplace();
            for (qsizetype w = 0; w < windows && !reader_.failed(); ++w)
                if (app.running)
                    app.windows.push_back(readWindow(place["windows"][w], app));
                else
                    app.windowsAtLaunch->append(readWindowAtLaunch(place["windows"][w]));
            // Holds installed applications as well, for the duplicate check and the Dock; running_
            // holds just those the player may name.
            bundleIDs_ << app.spec.bundleID;
            if (app.running)
                running_ << app.spec.bundleID;
            world_.applications.push_back(app);
        }
    }

    // Reads app.hidden for the focus check, so the caller must have read that key before the
    // windows.
    SimWorldWindow readWindow(const SimJsonPlace &at, const SimWorldApplication &app) {
        SimWorldWindow window;
        if (!reader_.object(at, {"title", "frame", "space", "minimized", "fullScreen", "level", "focused"}))
            return window;
        window.spec.title = reader_.string(at["title"], QString());
        window.spec.frame = reader_.frame(at["frame"]);
        window.spec.layer = reader_.integer(at["level"], INT_MIN + 1, INT_MAX, 0);
        // A negative index, for a window that overlaps no display, becomes 0, the main display.
        // readSpace() needs the result, so this comes first.
        window.display = std::max<qsizetype>(SimLargestOverlap(bounds_, window.spec.frame), 0);
        readSpace(at["space"], window);
        window.minimized = reader_.boolean(at["minimized"], false);
        window.fullScreen = reader_.boolean(at["fullScreen"], false);
        if (window.minimized && window.fullScreen)
            reader_.fail(at["fullScreen"], QStringLiteral("最小化的窗口不能全屏"));
        window.focused = reader_.boolean(at["focused"], false);
        // focused_ spans all applications: one window in the whole world may have the focus.
        if (window.focused && focused_)
            reader_.fail(at["focused"], QStringLiteral("只能有一个窗口获得焦点"));
        // build() raises the focused window and activates its application, which contradicts being
        // minimized or hidden.
        if (window.focused && (window.minimized || app.hidden))
            reader_.fail(at["focused"], QStringLiteral("最小化的窗口或隐藏的应用的窗口不能获得焦点"));
        focused_ = focused_ || window.focused;
        return window;
    }

    // A window an installed application opens when it launches: where it
    // opens is the application's choice, so only its looks are given.
    SimWindowSpec readWindowAtLaunch(const SimJsonPlace &at) {
        SimWindowSpec window;
        if (!reader_.object(at, {"title", "frame", "level"}))
            return window;
        window.title = reader_.string(at["title"], QString());
        window.frame = reader_.frame(at["frame"]);
        window.layer = reader_.integer(at["level"], INT_MIN + 1, INT_MAX, 0);
        return window;
    }

    // "all", or a Space of the display that holds most of the window.
    void readSpace(const SimJsonPlace &at, SimWorldWindow &window) {
        // An absent key keeps space at 0, the display's current Space. The other checks avoid
        // indexing displays that were not read completely.
        if (!at.present() || reader_.failed() || bounds_.isEmpty())
            return;
        // Any string other than "all" is a fault. The Space number stays 0 here, so build() does
        // not move the window.
        if (at.value.isString()) {
            window.spec.everySpace = reader_.choice(at, {"all"}) == QLatin1String("all");
            return;
        }
        // The limit is that of the window's own display: a window mostly on a display with 2
        // Spaces cannot ask for Space 3, even if another display has it.
        const int spaces = world_.displays[size_t(window.display)].spaces;
        window.space = reader_.integer(at, 1, spaces);
    }

    void readDock(const SimJsonPlace &at) {
        if (!reader_.object(at, {"orientation", "kept"}))
            return;
        static const QStringList orientations{"bottom", "left", "right"};
        SimWorldDock dock;
        // As with the activation policies, the list must keep the order of SimDockOrientation's
        // values.
        dock.orientation = SimDockOrientation(
            orientations.indexOf(reader_.choice(at["orientation"], orientations, QStringLiteral("bottom"))));
        const qsizetype count = reader_.array(at["kept"]);
        for (qsizetype i = 0; i < count && !reader_.failed(); ++i) {
            const QString bundleID = reader_.name(at["kept"][i]);
            // Applications that are only installed are accepted too, since the Dock can launch
            // them.
            if (!reader_.failed() && !bundleIDs_.contains(bundleID))
                reader_.fail(at["kept"][i], QStringLiteral("世界里没有这个应用"));
            if (dock.kept.contains(bundleID))
                reader_.fail(at["kept"][i], QStringLiteral("已在 Dock 中"));
            dock.kept << bundleID;
        }
        world_.dock = dock;
    }

    // A player lists its tracks; a world written before it could names its
    // one track in the player itself.
    void readPlayer(const SimJsonPlace &at) {
        // Serves three ends: the keys allowed in the player itself, those refused there beside
        // "tracks", and those allowed in each track.
        static const QStringList trackKeys{"title", "artist", "album", "duration"};
        if (!reader_.object(at, QStringList{"application", "playing", "tracks", "elapsed"} + trackKeys))
            return;
        SimWorldPlayer player;
        player.application = reader_.name(at["application"]);
        if (!reader_.failed() && !running_.contains(player.application))
            reader_.fail(at["application"], QStringLiteral("应为世界里一个在运行的应用"));
        player.playing = reader_.boolean(at["playing"], true);
        if (!at["tracks"].present()) {
            // In the single-track form the player's own object is read as the track.
            player.tracks << readTrack(at);
        } else {
            // Track keys beside "tracks" would be ambiguous, so the mixture is refused rather than
            // one of them ignored.
            for (const QString &key : trackKeys)
                if (at[key].present())
                    reader_.fail(at[key], QStringLiteral("有 tracks 时，曲目写在 tracks 里"));
            const qsizetype count = reader_.array(at["tracks"], true);
            if (count == 0)
                reader_.fail(at["tracks"], QStringLiteral("至少要有一首曲目"));
            for (qsizetype i = 0; i < count && !reader_.failed(); ++i)
                if (reader_.object(at["tracks"][i], trackKeys))
                    player.tracks << readTrack(at["tracks"][i]);
        }
        // After a fault the list may be empty, and first() below needs a track.
        if (reader_.failed())
            return;
        const double duration = player.tracks.first().duration;
        // The elapsed time cannot pass the end of the first track: a duration of 200 allows 0 to
        // 200. A duration of 0 sets no such end, so the limit is then a day, 86400 seconds.
        player.elapsed = reader_.number(at["elapsed"], 0, duration > 0 ? duration : 86400, 0);
        world_.player = player;
    }

    // The braces evaluate their values from left to right, so of several faults in a track the
    // title's is the one reported.
    SimWorldTrack readTrack(const SimJsonPlace &at) {
        return {reader_.name(at["title"]), reader_.string(at["artist"], QString()),
                reader_.string(at["album"], QString()), reader_.number(at["duration"], 0, 86400, 0)};
    }

    // Belongs to the caller, who asks it for the failure after read() has returned.
    SimJsonReader &reader_;
    SimWorld world_;
    QList<QRectF> bounds_; // of the displays, the main one first
    QStringList bundleIDs_, running_;
    bool focused_ = false;
};

} // namespace

// On failure the result is nullopt and *message holds the reason, so message must not be null. The
// path is passed along to the parser and the reader; the file is not opened here.
std::optional<SimWorld> SimWorldFile::read(const QByteArray &bytes, const QString &path, QString *message) {
    SimJsonDocument document;
    if (!document.parse(bytes, kKind, path, message))
        return std::nullopt;
    SimJsonReader reader(document, kKind, path);
    SimWorld world = WorldReader(reader).read();
    if (reader.failed()) {
        *message = reader.message();
        return std::nullopt;
    }
    return world;
}

std::optional<SimWorld> SimWorldFile::load(const QString &path, QString *message) {
    const std::optional<QByteArray> bytes = SimJsonDocument::readFile(path, kKind, message);
    return bytes ? read(*bytes, path, message) : std::nullopt;
}

SimWorld SimWorldFile::demo() {
    QFile file(QStringLiteral(":/sim/demo-world.json"));
    file.open(QIODevice::ReadOnly);
    QString message;
    const std::optional<SimWorld> world = read(file.readAll(), file.fileName(), &message);
    Q_ASSERT_X(world, "SimWorldFile::demo", qPrintable(message));
    // Q_ASSERT_X does nothing in release builds; there a resource that cannot be read yields an
    // empty world.
    return world.value_or(SimWorld{});
}
