#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>

// The notices other processes send to this one: a second launch's
// "local.lanye.reopen", the "lanye:" URLs it hands over, and a request for the
// focus dimmer's performance report. Each is handled
// from the main loop, never inside the read that brought it. URLs are handled
// one after the other: while one runs (its confirmation is a modal loop),
// later ones wait, at most kCapacity of them; beyond that the oldest is
// dropped, and the next handling says in one run-log line how many went.
// A reopen does not wait behind a confirmation (it brings the program and the
// waiting alert forward), and reopens that arrive while one is pending count
// once. Main thread only.
class QYInstanceNotices {
  public:
    static constexpr std::size_t kCapacity = 32;
    static inline const QString kReopenNotice = QStringLiteral("local.lanye.reopen");
    // Asks the focus dimmer for its performance report now.
    static inline const QString kFocusSnapshotNotice = QStringLiteral("local.lanye.focus.snapshot");

    struct Handlers {
        std::function<void()> reopen;
        std::function<void(const QString &url)> url;
        std::function<void(const QString &line)> log;
    };

    explicit QYInstanceNotices(Handlers handlers) : handlers_(std::move(handlers)) {}

    void push(const QString &notice);
    // The handler of the focus snapshot request; without one it is ignored.
    void setFocusSnapshot(std::function<void()> handler) { focusSnapshot_ = std::move(handler); }

  private:
    void scheduleNextURL();
    void handleNextURL();

    Handlers handlers_;
    std::function<void()> focusSnapshot_;
    std::deque<QString> waiting_;
    bool reopenPending_ = false;
    bool nextScheduled_ = false;
    bool handling_ = false;
    std::size_t dropped_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
