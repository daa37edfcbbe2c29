#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM (the desktop session ending, a service manager stopping the
// program), SIGINT (Ctrl-C in a terminal) and SIGHUP (the terminal it was
// started from closing) arrive as a call on the main thread instead of ending
// the process on the spot, so that the program leaves through its termination
// sequence. The handler only writes the signal's number to a pipe that the
// main loop watches. A signal ignored at start (nohup) stays ignored. One
// per process, made on the main thread once the application object exists;
// destroying it gives the signals their earlier actions back.
class LYTerminationSignals {
  public:
    LYTerminationSignals();
    ~LYTerminationSignals();
    LYTerminationSignals(const LYTerminationSignals &) = delete;
    LYTerminationSignals &operator=(const LYTerminationSignals &) = delete;

    std::function<void(int signal)> onSignal;

  private:
    void readSignals();

    int pipe_[2] = {-1, -1};
    struct sigaction previous_[3] = {}; // SIGTERM, SIGINT, SIGHUP before this took them
    std::unique_ptr<QSocketNotifier> notifier_;
};
