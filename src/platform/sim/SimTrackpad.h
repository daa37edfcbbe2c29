#pragma once

#include "platform/Trackpad.h"

#include <QByteArray>
#include <map>
#include <mutex>
#include <vector>

// One contact as the simulated driver reports it.
struct SimContact {
    qint32 identifier = 0;
    double x = 0;
    double y = 0;
    qint32 state = LYContactStateTouchingStill;
};

// The simulated trackpads. The driver's interface is present and there is no
// device until a test adds one, so the program on Linux never reports a
// gesture. A test plays the driver: feed() hands a frame to the device's
// callback on the calling thread (a test's own thread stands in for the
// driver's) while the device runs. Thread-safe; the callback runs without the
// lock held, so a frame may still be delivered while another thread
// unregisters, as with the real driver.
class SimTrackpad : public Trackpad {
  public:
    bool load() override;
    std::vector<LYTrackpadDevice> deviceList() override;
    void registerContactFrameCallback(LYTrackpadDevice device, LYContactFrameCallback callback) override;
    void unregisterContactFrameCallback(LYTrackpadDevice device) override;
    int startDevice(LYTrackpadDevice device) override;
    void stopDevice(LYTrackpadDevice device) override;
    bool isRunning(LYTrackpadDevice device) override;

    // --- steering ---
    // False: the driver's interface is missing.
    void setLoadable(bool loadable);
    // A new device, listed from now on.
    LYTrackpadDevice addDevice();
    // Starting the device answers status (0: started) and leaves it running
    // or not.
    void setStartResult(LYTrackpadDevice device, int status, bool runs);
    // Hands one frame of these contacts, in this order, to the device's
    // callback on this thread. False when no callback got it (the device is
    // not running or has none).
    bool feed(LYTrackpadDevice device, const std::vector<SimContact> &contacts, double timestamp);
    // A frame of raw records, as a faulty driver may send it.
    bool feedRecords(LYTrackpadDevice device, const unsigned char *records, int count, double timestamp);
    // The driver's records for these contacts.
    static QByteArray records(const std::vector<SimContact> &contacts);

    // --- observing ---
    bool hasCallback(LYTrackpadDevice device) const;
    int startCount(LYTrackpadDevice device) const;

  private:
    struct Device {
        LYContactFrameCallback callback;
        bool running = false;
        int startStatus = 0;
        bool runsAfterStart = true;
        int starts = 0;
    };

    mutable std::mutex mutex_;
    bool loadable_ = true;
    std::map<LYTrackpadDevice, Device> devices_;
    LYTrackpadDevice nextDevice_ = 1;
};
