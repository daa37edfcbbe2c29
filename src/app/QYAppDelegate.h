#pragma once

#include <functional>

// The application's delegate: creates, wires, starts and stops the program's
// parts. Main thread only.
class QYAppDelegate {
  public:
    QYAppDelegate() = default;
    QYAppDelegate(const QYAppDelegate &) = delete;
    QYAppDelegate &operator=(const QYAppDelegate &) = delete;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Gives the single-instance lock back; set by the process entry, which owns it.
    std::function<void()> releaseInstanceLock;

  private:
    void reopen();
};
