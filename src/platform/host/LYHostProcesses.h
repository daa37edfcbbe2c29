#pragma once

#include "platform/Processes.h"

// Processes on Linux: children through posix_spawn, start stamps from /proc,
// exit watches as an epoll queue over a pidfd. Without Qt (the guardian
// process runs on it).
class LYHostProcesses : public Processes {
  public:
    // executable: what executablePath() answers; empty for this process's own
    // (/proc/self/exe). Tests name the program when the test binary stands in
    // for it.
    explicit LYHostProcesses(std::string executable = {});

    int32_t processID() override;
    int32_t parentProcessID() override;
    std::string executablePath() override;
    std::optional<std::string> startStamp(int32_t pid) override;
    std::unique_ptr<LYChildProcess> spawn(const std::string &executable,
                                          const std::vector<std::string> &arguments) override;
    std::unique_ptr<LYExitWatch> makeExitWatch() override;
    void pause(double seconds) override;

  private:
    std::string executable_;
};
