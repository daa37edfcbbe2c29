#pragma once

#include "platform/Processes.h"

#include <QFile>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// A started process whose life the test decides.
class FakeChild : public LYChildProcess {
  public:
    FakeChild(int32_t pid, std::shared_ptr<bool> running) : pid_(pid), running_(std::move(running)) {}
    int32_t processID() const override { return pid_; }
    bool isRunning() override { return *running_; }

  private:
    int32_t pid_;
    std::shared_ptr<bool> running_;
};

// Processes whose answers the test sets: this process's and its parent's ids,
// start stamps, an exit queue whose waits the test scripts, and what a start
// gives (nothing unless onSpawn says). Nothing blocks.
class FakeProcesses : public Processes {
  public:
    int32_t ownPID = 4242;
    int32_t parentPID = 777;
    std::map<int32_t, std::string> stamps{{777, "1700000000:250000"}};
    bool queueAvailable = true;
    bool watchSucceeds = true;
    // Runs at every wait of the exit queue (numbered from 1) and answers
    // whether the watched process's exit notice arrived.
    std::function<bool(int wait)> onWait;
    // Answers a start; none: the start fails.
    std::function<std::unique_ptr<LYChildProcess>(const std::string &executable,
                                                  const std::vector<std::string> &arguments)>
        onSpawn;
    // Runs at every pause (numbered from 1).
    std::function<void(int pause)> onPause;
    // Removed when the queue is waited on far too often, so that a guardian
    // that never leaves its loop fails the test instead of hanging it.
    QString runawayLease;

    int waits = 0;
    int pauses = 0;
    int32_t watchedPID = 0;

    int32_t processID() override { return ownPID; }
    int32_t parentProcessID() override { return parentPID; }
    std::string executablePath() override { return "/fake/lanye"; }
    std::optional<std::string> startStamp(int32_t pid) override {
        const auto found = stamps.find(pid);
        return found == stamps.end() ? std::nullopt : std::optional(found->second);
    }
    std::unique_ptr<LYChildProcess> spawn(const std::string &executable,
                                          const std::vector<std::string> &arguments) override {
        return onSpawn ? onSpawn(executable, arguments) : nullptr;
    }
    std::unique_ptr<LYExitWatch> makeExitWatch() override {
        return queueAvailable ? std::make_unique<Watch>(*this) : nullptr;
    }
    void pause(double) override {
        ++pauses;
        if (onPause)
            onPause(pauses);
    }

  private:
    class Watch : public LYExitWatch {
      public:
        explicit Watch(FakeProcesses &owner) : owner_(owner) {}
        bool watch(int32_t pid) override {
            owner_.watchedPID = pid;
            return owner_.watchSucceeds;
        }
        bool wait(double) override {
            if (++owner_.waits > 100) {
                ADD_FAILURE() << "the guardian never left its watch loop";
                QFile::remove(owner_.runawayLease);
            }
            return owner_.onWait && owner_.onWait(owner_.waits);
        }

      private:
        FakeProcesses &owner_;
    };
};
