/*
 * Builds the live desktop from the environment and keeps the viewer and the state dump in step
 * with the world. Before the main loop blocks, refresh() compares change counts, reads the world
 * only if they moved, and passes it on only if the state differs from the last one shown. The dump
 * is written for each such state, while the viewer's repaints go through the frame pacer and draw
 * whatever is newest by then. A timer covers the end of a playing track, which no event announces.
 */
#include "desktop/SimLiveDesktop.h"

#include "desktop/SimDesktopViewer.h"
#include "desktop/SimPointerTracker.h"
#include "desktop/SimScriptPlayer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimStateDump.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimWorldFile.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYWindowPlacement.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <algorithm>

std::optional<SimLiveSetup> SimLiveSetup::fromEnvironment(QString *message) {
    SimLiveSetup setup;
    const QString worldPath = qEnvironmentVariable("LANYE_WORLD");
    if (worldPath.isEmpty()) {
        setup.world = SimWorldFile::demo();
        setup.demo = true;
    } else if (std::optional<SimWorld> world = SimWorldFile::load(worldPath, message)) {
        setup.world = std::move(*world);
    } else {
        return std::nullopt;
    }
    const QString scriptPath = qEnvironmentVariable("LANYE_EVENTS");
    // The world has to be loaded by now, because the script is read against its displays.
    if (!scriptPath.isEmpty()) {
        setup.script = SimEventScript::load(scriptPath, setup.world.displaySpaces(), message);
        if (!setup.script)
            return std::nullopt;
    }
    setup.statePath = qEnvironmentVariable("LANYE_STATE");
    return setup;
}

void SimLiveSetup::fitToScreen() {
    const std::optional<QRect> available = QYAvailableScreenArea();
    if (!demo || !available)
        return;
    // The viewer shows the displays from the area's top left.
    world.fitTo(QSizeF(available->size()));
}

SimLiveDesktop::SimLiveDesktop(SimDesktop &desktop, SimLiveSetup setup, SimSymbolicHotKeys *symbolicHotKeys)
    : desktop_(desktop), symbolicHotKeys_(symbolicHotKeys), input_(desktop),
      viewer_(std::make_unique<SimDesktopViewer>(input_)),
      tracker_(std::make_unique<SimPointerTracker>(*viewer_, input_)),
      repaints_([this] { viewer_->follow(*shown_); }) {
    if (!setup.statePath.isEmpty())
        dump_ = std::make_unique<SimStateDump>(setup.statePath);
    if (setup.script)
        player_ = std::make_unique<SimScriptPlayer>(desktop, input_, std::move(*setup.script));
    // The viewer draws the program's shades in the window order from now on.
    QYSetShadesDrawnByDesktop(true);
    // Fills shown_ before the viewer appears; the repaint callback dereferences it, and refresh()
    // sets it before reporting a change.
    refresh();
    viewer_->show();
    // With the viewer as context object, the connection ends when the viewer is destroyed, so the
    // lambda does not outlive what it refreshes.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     viewer_.get(), [this] { refresh(); });
}

SimLiveDesktop::~SimLiveDesktop() {
    QYSetShadesDrawnByDesktop(false);
    // The timer's callback captures this, so it must not fire after destruction.
    if (trackEnd_)
        trackEnd_->invalidate();
}

void SimLiveDesktop::play(std::function<void()> quit) {
    if (!player_)
        return;
    player_->onQuit = std::move(quit);
    player_->onRefusal = [](const QString &message) { qWarning().noquote() << message; };
    player_->start();
}

quint64 SimLiveDesktop::changeCount() const {
    // The hot keys appear only in the dump, so without one their changes cause no reading of the
    // world.
    return desktop_.changeCount() + (dump_ && symbolicHotKeys_ ? symbolicHotKeys_->changeCount() : 0);
}

void SimLiveDesktop::refresh() {
    const quint64 changes = changeCount();
    if (shownChanges_ == changes)
        return;
    // Counted before the read: a change made meanwhile on another thread is
    // read again next time.
    shownChanges_ = changes;
    SimWorldState state = SimWorldState::read(desktop_, dump_ ? symbolicHotKeys_ : nullptr);
    // Comes before the comparison, so the timer follows a new end time even when nothing visible
    // changed.
    awaitTrackEnd();
    if (shown_ == state)
        return;
    if (dump_)
        dump_->write(state);
    shown_ = std::move(state);
    repaints_.changed();
}

void SimLiveDesktop::awaitTrackEnd() {
    const std::optional<double> endsAt = desktop_.mediaRemote().endsAt();
    // The same end time keeps the running timer; a different one, or none, replaces or drops it.
    if (endsAt == trackEndsAt_)
        return;
    trackEndsAt_ = endsAt;
    if (trackEnd_)
        trackEnd_->invalidate();
    trackEnd_.reset();
    if (!endsAt)
        return;
    // A person reads the player's state to the second.
    trackEnd_ = LYTimer::scheduled(
        std::max(*endsAt - LYWallTime(), 0.0), false,
        [this] {
            // Forgotten first, so that if the player still reports this same end, the refresh arms
            // a new timer instead of taking it as already awaited.
            trackEndsAt_.reset();
            desktop_.mediaRemote().nowPlaying(); // stops the track, which counts as a change
            refresh();
        },
        0.2);
}
