#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A process this one started.
class LYChildProcess {
  public:
    virtual ~LYChildProcess() = default;

    virtual int32_t processID() const = 0;
    // True until the process has ended; collects its exit once it has, so it
    // never stays behind as a zombie. Never blocks.
    virtual bool isRunning() = 0;
};

// A kernel event queue that tells when one other process exits.
class LYExitWatch {
  public:
    virtual ~LYExitWatch() = default;

    // Registers a one-shot exit notice for pid. False when that fails (no such
    // process, or no resources).
    virtual bool watch(int32_t pid) = 0;
    // Waits at most `seconds` for the notice; true when it arrived.
    virtual bool wait(double seconds) = 0;
};

// This process and the processes it starts. Any thread. Without Qt: the
// guardian process runs on it. Paths and arguments are bytes.
class Processes {
  public:
    virtual ~Processes() = default;

    virtual int32_t processID() = 0;
    virtual int32_t parentProcessID() = 0;
    // The program's own executable, to start another process of it.
    virtual std::string executablePath() = 0;

    // When the process pid started: "%llu:%llu", seconds and microseconds since
    // 1970. Together with pid it tells a process from a later one that reuses
    // the id. nullopt when pid names no living process or cannot be read.
    virtual std::optional<std::string> startStamp(int32_t pid) = 0;

    // Starts executable with arguments as a direct child in a session of its
    // own, with standard input, output and error on the null device and no
    // other descriptor of this process. nullptr when it could not be started.
    virtual std::unique_ptr<LYChildProcess> spawn(const std::string &executable,
                                                  const std::vector<std::string> &arguments) = 0;

    // A fresh exit queue; nullptr when the kernel refuses to make one.
    virtual std::unique_ptr<LYExitWatch> makeExitWatch() = 0;

    // Blocks the calling thread. Only for a process that runs alone on one
    // thread (the guardian); feature code waits through the dispatch layer.
    virtual void pause(double seconds) = 0;
};
