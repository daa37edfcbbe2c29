#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <functional>

// Whether Mission Control covers a display: an on-screen row of the Dock at
// layer 18 or of the window manager at layer 19, visible (alpha above 0.01),
// covering at least 80 % of some display's width and height. The owner's
// bundle identifier is asked only for rows that pass the layer, alpha and
// coverage tests, once per row.
bool FDMissionControlSurface(const QVariantList &rows, const QList<QRectF> &displays,
                             const std::function<QString(qint32 pid)> &bundleOf);

// The Mission Control answer with its cache: with working window-server
// events the window list is examined at most once a second while nothing
// shows (every 0.12 s while it shows or in the 0.5 s burst after a surface
// event), unless marked dirty; without them every question examines it.
// Times are uptime. Main thread.
class FDMissionControl {
  public:
    static constexpr double kSlowInterval = 1.0;
    static constexpr double kFastInterval = 0.12;
    static constexpr double kBurst = 0.5;

    // examine reads the window list now and answers.
    bool active(bool reliable, double now, const std::function<bool()> &examine);
    // A surface event or a tick asks for a fresh answer; a surface event
    // also opens the burst of closer checks.
    void markDirty() { dirty_ = true; }
    void surfaceChanged(double now);
    double burstUntil() const { return burstUntil_; }
    quint64 reads() const { return reads_; }

  private:
    bool cached_ = false;
    bool dirty_ = true;
    bool examined_ = false;
    double checkedAt_ = 0;
    double burstUntil_ = 0;
    quint64 reads_ = 0;
};
