/*
 * Turns a described world into live simulator state, and can shrink the description beforehand.
 * build() makes the displays first, since windows find their Spaces through the returned display
 * ids, then goes through the applications once, and leaves full screen, focus, Dock and pointer
 * for afterwards because they depend on what that pass created. fitTo() changes the description
 * only, so it has an effect only when called before build().
 */
#include "platform/sim/SimWorld.h"

#include "base/Dispatch.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWorkspace.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers the ids in the order of `displays`, so that SimWorldWindow::display can index the
// result. Counting starts at 1 because a new display already has one Space: with spaces = 3 two
// are added.
QList<quint32> addDisplays(SimDesktop &desktop, const std::vector<SimWorldDisplay> &displays) {
    QList<quint32> ids;
    for (const SimWorldDisplay &display : displays) {
        const quint32 id = desktop.addDisplay(display.spec);
        for (int space = 1; space < display.spaces; ++space)
            desktop.spaces().addSpace(id);
        desktop.spaces().switchTo(desktop.spaces().spaces(id).at(display.currentSpace - 1));
        ids << id;
    }
    return ids;
}

// What the player plays, as the now-playing service and, for the two
// scriptable players, the player itself tell it.
void startPlayer(SimDesktop &desktop, const SimWorldPlayer &player, qint32 pid) {
    // A paused player reports rate 0. The listed tracks all start at 0 seconds; only the current
    // info carries the elapsed time.
    const double rate = player.playing ? 1 : 0;
    SimNowPlaying playing{std::nullopt, pid, player.playing, SimNowPlayingClient(player.application)};
    for (const SimWorldTrack &track : player.tracks)
        playing.tracks << SimNowPlayingInfo(track.title, track.artist, track.album, track.duration, 0, rate);
    // Needs at least one track, which the file reader guarantees.
    const SimWorldTrack &first = player.tracks.first();
    playing.info =
        SimNowPlayingInfo(first.title, first.artist, first.album, first.duration, player.elapsed, rate);
    desktop.mediaRemote().setNowPlaying(playing);
    if (player.application != SimAutomation::Music && player.application != SimAutomation::Spotify)
        return;
    // Spotify reports durations in milliseconds.
    const double unit = player.application == SimAutomation::Spotify ? 1000 : 1;
    QList<SimPlayerTrack> playlist;
    for (const SimWorldTrack &track : player.tracks)
        playlist.append({track.title, track.artist, track.album, track.duration * unit, {}, {}});
    SimAutomation &automation = desktop.automation();
    automation.setPlaylist(player.application, playlist);
    automation.setPlayerState(player.application,
                              player.playing ? SimPlayerState::Playing : SimPlayerState::Paused);
    // Unlike the durations, the position stays in seconds for both players.
    automation.setPosition(player.application, player.elapsed);
}

} // namespace

QMap<QString, int> SimWorld::displaySpaces() const {
    QMap<QString, int> spaces;
    for (const SimWorldDisplay &display : displays)
        spaces.insert(display.spec.name, display.spaces);
    return spaces;
}

void SimWorld::fitTo(const QSizeF &area) {
    QRectF all;
    for (const SimWorldDisplay &display : displays)
        all |= display.spec.bounds;
    // Also keeps the divisions below from dividing by zero.
    if (all.isEmpty())
        return;
    // The 1.0 keeps a small world from being enlarged. Two 1920x1080 displays side by side in an
    // area of 1920x1080 give min(1, 0.5, 1) = 0.5.
    const double scale = std::min({1.0, area.width() / all.width(), area.height() / all.height()});
    if (scale >= 1)
        return;
    // Rounds corners rather than sizes, so a shared edge lands on the same point for both
    // neighbours: at 0.5, an edge at x = 1921 becomes 961 for each.
    const auto scaled = [scale](const QRectF &rect) {
        const QPointF topLeft(std::round(rect.left() * scale), std::round(rect.top() * scale));
        const QPointF bottomRight(std::round(rect.right() * scale), std::round(rect.bottom() * scale));
        return QRectF(topLeft, bottomRight);
    };
    for (SimWorldDisplay &display : displays)
        display.spec.bounds = scaled(display.spec.bounds);
    for (SimWorldApplication &application : applications)
        for (SimWorldWindow &window : application.windows)
            window.spec.frame = scaled(window.spec.frame);
    if (pointer)
        pointer = *pointer * scale;
}

void SimWorld::build(SimDesktop &desktop) const {
    desktop.setNoticesMuted(true);
    const QList<quint32> displayIDs = addDisplays(desktop, displays);
    QList<SimApplicationSpec> kept;
    // Starts one step early because each application adds 60 before use: with three, they launched
    // 180, 120 and 60 seconds ago. Applications that are only installed take a step too.
    double launched = LYWallTime() - 60 * double(applications.size() + 1);
    SimWindow *focused = nullptr;
    std::vector<SimWindow *> fullScreen;
    for (const SimWorldApplication &app : applications) {
        SimApplicationSpec spec = app.spec;
        spec.launchDate = launched += 60;
        // Comes before the running check, so that an application that is only installed can be
        // kept in the Dock.
        if (dock && dock->kept.contains(spec.bundleID))
            kept << spec;
        if (!app.running) {
            desktop.workspace().installApplication(spec, app.windowsAtLaunch);
            continue;
        }
        SimApplication &running = desktop.launchApplication(spec);
        if (player && player->application == spec.bundleID)
            startPlayer(desktop, *player, running.pid());
        for (const SimWorldWindow &window : app.windows) {
            SimWindow &opened = running.addWindow(window.spec);
            if (window.space > 0)
                desktop.spaces().moveWindow(
                    opened.number(),
                    desktop.spaces().spaces(displayIDs.at(window.display)).at(window.space - 1));
            opened.setMinimized(window.minimized);
            if (window.fullScreen)
                fullScreen.push_back(&opened);
            if (window.focused)
                focused = &opened;
        }
        if (app.hidden)
            running.hide();
    }
    // Waits until all windows are placed, so the Space lookups above ran before any window entered
    // full screen. The stored pointers rely on windows staying put while others are added.
    for (SimWindow *window : fullScreen)
        window->setFullScreen(true);
    if (focused) {
        focused->raise();
        desktop.application(focused->pid())->activate();
    }
    if (dock) {
        // They were collected in launch order; the Dock wants the order of its own list.
        std::sort(kept.begin(), kept.end(), [this](const SimApplicationSpec &a, const SimApplicationSpec &b) {
            return dock->kept.indexOf(a.bundleID) < dock->kept.indexOf(b.bundleID);
        });
        desktop.dock().show(dock->orientation, kept);
    }
    if (pointer)
        desktop.eventTap().setPointerLocation(*pointer);
    desktop.setNoticesMuted(false);
}
