#pragma once

#include <QPointF>
#include <QString>
#include <optional>

// The hit tests of left-button presses, one at a time. A press with the
// timestamp of the previous one is the same physical press reported twice
// and is dropped. A press while a hit test runs waits, replacing an older
// waiting one. A hit that did not apply is tried once more, but only while
// no newer press came and the epoch stayed; a hit of an older press or
// epoch never counts. Main thread.
class FDPointerProbes {
  public:
    struct Probe {
        int attempt = 0; // 0, or 1 for the retry
        QString screenID;
        QPointF point;
        quint64 serial = 0;
        quint64 epoch = 0;
    };

    // False for the same press seen again; a timestamp of 0 is always new.
    bool press(quint64 timestamp);
    // A new press on the context at the point; it waits for its hit test.
    void queue(const QString &screenID, QPointF point);
    // The waiting probe, from now on running; none while one runs.
    std::optional<Probe> take();
    // The running probe's hit came back, applied or not: true when it is
    // due to be tried once more.
    bool finished(const Probe &probe, bool applied);
    // The retry of a probe waits again; false, changing nothing, when a
    // newer press or epoch came meanwhile.
    bool retry(const Probe &probe);
    // Whether a hit of this epoch and press still counts.
    bool current(quint64 epoch, quint64 serial) const { return epoch == epoch_ && serial == serial_; }
    // The displays changed or the session went: what waits is dropped and
    // what runs no longer counts.
    void invalidate();

    quint64 epoch() const { return epoch_; }
    quint64 serial() const { return serial_; }

  private:
    quint64 epoch_ = 0;
    quint64 serial_ = 0;
    quint64 lastTimestamp_ = 0;
    bool running_ = false;
    std::optional<Probe> waiting_;
};
