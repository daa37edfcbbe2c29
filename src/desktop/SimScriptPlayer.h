#pragma once

#include "platform/sim/SimEventScript.h"

#include <QString>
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
    // Runs for an event that cannot play in the world as it is then (a
    // display added with the UUID a present display holds, a display that is
    // not there, the last display unplugged), with a message naming its file,
    // line and place; the event is left out and the script plays on.
    std::function<void(const QString &message)> onRefusal;

    // Starts on the next main turn.
    void start();
    bool finished() const { return next_ >= script_.events().size(); }

  private:
    void step();
    void play(const SimScriptEvent &event);
    // Adds the event's display unless a present one holds its UUID.
    void addDisplay(const SimScriptEvent &event);
    // The display the event names; 0, refused, when it is not there.
    quint32 presentDisplay(const SimScriptEvent &event);
    void refuse(const SimScriptEvent &event, const QString &what);

    SimDesktop &desktop_;
    SimInput &input_;
    SimEventScript script_;
    qsizetype next_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences steps after destruction
};
