#pragma once

#include "platform/Processes.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// A started process whose life the test decides.
class FakeChild : public LYChildProcess {
  public:
    FakeChild(qint32 pid, std::shared_ptr<bool> running) : pid_(pid), running_(std::move(running)) {}
    qint32 processID() const override { return pid_; }
    bool isRunning() override { return *running_; }

  private:
    qint32 pid_;
    std::shared_ptr<bool> running_;
};

// Processes whose answers the test sets: this process's and its parent's ids,
// start stamps, an exit queue whose waits the test scripts, and what a start
// gives (nothing unless onSpawn says). Nothing blocks.
class FakeProcesses : public Processes {
  public:
    qint32 ownPID = 4242;
    qint32 parentPID = 777;
    std::map<qint32, QString> stamps{{777, QStringLiteral("1700000000:250000")}};
    bool queueAvailable = true;
    bool watchSucceeds = true;
    // Runs at every wait of the exit queue (numbered from 1) and answers
    // whether the watched process's exit notice arrived.
    std::function<bool(int wait)> onWait;
    // Answers a start; none: the start fails.
    std::function<std::unique_ptr<LYChildProcess>(const QString &executable, const QStringList &arguments)>
        onSpawn;
    // Runs at every pause (numbered from 1).
    std::function<void(int pause)> onPause;
    // Removed when the queue is waited on far too often, so that a guardian
    // that never leaves its loop fails the test instead of hanging it.
    QString runawayLease;

    int waits = 0;
    int pauses = 0;
    qint32 watchedPID = 0;

    qint32 processID() override { return ownPID; }
    qint32 parentProcessID() override { return parentPID; }
    QString executablePath() override { return QStringLiteral("/fake/lanye"); }
    std::optional<QString> startStamp(qint32 pid) override {
        const auto found = stamps.find(pid);
        return found == stamps.end() ? std::nullopt : std::optional(found->second);
    }
    std::unique_ptr<LYChildProcess> spawn(const QString &executable, const QStringList &arguments) override {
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
        bool watch(qint32 pid) override {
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
