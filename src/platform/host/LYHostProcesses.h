#pragma once

#include "platform/Processes.h"

// Processes on Linux: children through posix_spawn, start stamps from /proc,
// exit watches as an epoll queue over a pidfd.
class LYHostProcesses : public Processes {
  public:
    // executable: what executablePath() answers; empty for this process's own
    // (/proc/self/exe). Tests name the program when the test binary stands in
    // for it.
    explicit LYHostProcesses(QString executable = {});

    qint32 processID() override;
    qint32 parentProcessID() override;
    QString executablePath() override;
    std::optional<QString> startStamp(qint32 pid) override;
    std::unique_ptr<LYChildProcess> spawn(const QString &executable, const QStringList &arguments) override;
    std::unique_ptr<LYExitWatch> makeExitWatch() override;
    void pause(double seconds) override;

  private:
    QString executable_;
};
