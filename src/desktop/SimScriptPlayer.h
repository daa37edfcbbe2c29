#pragma once

#include "platform/sim/SimEventScript.h"

#include <functional>
#include <memory>

class SimDesktop;
class SimInput;

// Plays an event script into the simulated desktop: each event on a main
// turn of its own (so that what the previous one set off is delivered first),
// a wait on the dispatch layer's clock. Inputs go through the person's hands
// (SimInput), world changes to the desktop. Main thread only.
class SimScriptPlayer {
  public:
    SimScriptPlayer(SimDesktop &desktop, SimInput &input, SimEventScript script);
    ~SimScriptPlayer();

    // Runs for the script's quit event.
    std::function<void()> onQuit;

    // Starts on the next main turn.
    void start();
    bool finished() const { return next_ >= script_.events().size(); }

  private:
    void step();
    void play(const SimScriptEvent &event);

    SimDesktop &desktop_;
    SimInput &input_;
    SimEventScript script_;
    qsizetype next_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences steps after destruction
};
