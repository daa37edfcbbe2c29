#pragma once

#include <functional>
#include <memory>

class LYTimer;

// A termination signal (the desktop session ending, Ctrl-C in a terminal, the
// terminal closing) leaves by the same road as the Quit command, but nobody is
// there to answer an alert: the program ends at once or, while a save or
// restore runs, as soon as that has finished, and at the latest kGraceSeconds
// after the signal.
// Main thread only.
class QYSignalTermination {
  public:
    static constexpr double kGraceSeconds = 5.0;
    static constexpr double kPollSeconds = 0.1;

    QYSignalTermination(std::function<bool()> busy, std::function<void()> quit)
        : busy_(std::move(busy)), quit_(std::move(quit)) {}
    ~QYSignalTermination();
    QYSignalTermination(const QYSignalTermination &) = delete;
    QYSignalTermination &operator=(const QYSignalTermination &) = delete;

    // A further signal while it waits changes nothing.
    void request();

  private:
    std::function<bool()> busy_;
    std::function<void()> quit_;
    std::shared_ptr<LYTimer> wait_;
};
