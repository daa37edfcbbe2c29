#pragma once

#include "base/Dispatch.h"
#include "desktop/SimInput.h"
#include "platform/sim/SimEventScript.h"
#include "platform/sim/SimWorld.h"
#include "platform/sim/SimWorldState.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SimDesktopViewer;
class SimPointerTracker;
class SimScriptPlayer;
class SimStateDump;
class SimSymbolicHotKeys;

// What the environment asks of the simulated desktop at start.
struct SimLiveSetup {
    SimWorld world{};                       // LANYE_WORLD's, else the demo world
    bool demo = false;                      // the world is the demo world
    std::optional<SimEventScript> script{}; // LANYE_EVENTS
    QString statePath{};                    // LANYE_STATE; empty: no state dump

    // Reads the three variables and the files they name; nullopt with
    // *message when a file is refused, before anything has started.
    static std::optional<SimLiveSetup> fromEnvironment(QString *message);
    // Lays the demo world out to fit the available area of the real screen
    // that shows it (a taskbar left clear, the Dock in view); a world given
    // by file keeps its sizes, and so does any world without a real screen.
    // Needs the application object.
    void fitToScreen();
};

// The simulated desktop made visible and drivable in the running program:
// the viewer with live input, the state dump and the event script around a
// desktop built from the setup's world. Each time the main loop has done its
// work and is about to wait, the viewer and the dump follow the world when
// its change count (or that of this process's symbolic hot keys) moved, so
// they cost nothing while nothing happens; the end of the playing track is
// the one change that comes with time alone, and a timer waits for it.
// Main thread only.
class SimLiveDesktop {
  public:
    // Shows the viewer. symbolicHotKeys (may be null) are read for the dump.
    SimLiveDesktop(SimDesktop &desktop, SimLiveSetup setup, SimSymbolicHotKeys *symbolicHotKeys);
    ~SimLiveDesktop();
    SimLiveDesktop(const SimLiveDesktop &) = delete;
    SimLiveDesktop &operator=(const SimLiveDesktop &) = delete;

    // Plays the event script, if any, from the next main turn; quit runs for
    // its quit event.
    void play(std::function<void()> quit);
    // Passes a changed state of the world on to the viewer and the dump.
    void refresh();

  private:
    quint64 changeCount() const;
    // Arms the timer for the end of the playing track, if any.
    void awaitTrackEnd();

    SimDesktop &desktop_;
    SimSymbolicHotKeys *symbolicHotKeys_;
    SimInput input_;
    std::unique_ptr<SimDesktopViewer> viewer_;
    std::unique_ptr<SimPointerTracker> tracker_;
    std::unique_ptr<SimStateDump> dump_;
    std::unique_ptr<SimScriptPlayer> player_;
    std::optional<SimWorldState> shown_;
    std::optional<quint64> shownChanges_;
    std::shared_ptr<LYTimer> trackEnd_;
    std::optional<double> trackEndsAt_; // wall-clock time the timer waits for
};
