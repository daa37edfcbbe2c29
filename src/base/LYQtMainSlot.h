#pragma once

#include "base/Dispatch.h"

#include <QObject>
#include <memory>

class QEvent;
class QSocketNotifier;

// A main slot of the Qt engine. Armed as soon as possible it is an event
// posted to itself, so it keeps its place among the work LYMainAsync posts;
// the event's storage is taken from a pool that keeps it for the next arming.
// Armed with a delay it is a monotonic timerfd watched by a socket notifier,
// both made at the first such arming; arming again sets the timerfd (a system
// call, no allocation). Like Qt's timers it also fires inside nested and
// modal loops. Main thread only; it runs nothing without an application
// object.
class LYQtMainSlot final : public QObject, public LYMainSlot::Impl {
  public:
    explicit LYQtMainSlot(LYBlock fn);
    ~LYQtMainSlot() override;

    void armAfter(double seconds) override;
    void armAsync() override;
    void cancel() override;
    bool isArmed() const override { return posted_ || timerArmed_; }

  protected:
    void customEvent(QEvent *event) override;

  private:
    bool makeTimer();
    void timerReadable();

    int timerFd_ = -1;
    std::unique_ptr<QSocketNotifier> timerNotifier_;
    bool timerArmed_ = false;
    QEvent *posted_ = nullptr; // the armed event, still in Qt's queue
};
