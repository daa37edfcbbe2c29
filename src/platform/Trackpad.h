#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

// The trackpad driver: its devices and their raw contact frames.
//
// A frame is a run of contact records laid one after the other, one every
// LYContactRecordSize bytes. Only the fields below are read; the rest of a
// record belongs to the driver.
inline constexpr int LYContactRecordSize = 96;
inline constexpr int LYContactIdentifierOffset = 16; // signed 32-bit, stable while the finger stays down
inline constexpr int LYContactStateOffset = 20;      // 32-bit
inline constexpr int LYContactXOffset = 32;          // 32-bit float, 0 (left) to 1 (right)
inline constexpr int LYContactYOffset = 36;          // 32-bit float, 0 (bottom) to 1 (top)
// The two contact states of a finger on the surface; every other state is a
// finger hovering, landing or leaving.
inline constexpr qint32 LYContactStateTouching = 3;
inline constexpr qint32 LYContactStateTouchingStill = 4;

// Names one device for as long as the driver knows it.
using LYTrackpadDevice = quint64;

// One frame of a device: its records (may be null from a faulty driver even
// with a non-zero count), their count and the frame's timestamp in seconds.
// Called on the driver's own thread.
using LYContactFrameCallback =
    std::function<void(LYTrackpadDevice device, const unsigned char *records, int count, double timestamp)>;

// The driver's interface, which may be missing from a system. Any thread.
class Trackpad {
  public:
    virtual ~Trackpad() = default;

    // Whether the driver's interface is present with everything below. When
    // false, nothing else may be called.
    virtual bool load() = 0;
    // The devices present now; empty when there are none.
    virtual std::vector<LYTrackpadDevice> deviceList() = 0;
    // The device's frames go to callback while it runs; a second registration
    // replaces the first.
    virtual void registerContactFrameCallback(LYTrackpadDevice device, LYContactFrameCallback callback) = 0;
    // No frame reaches the callback once this returns, except one the driver's
    // thread is delivering at that moment.
    virtual void unregisterContactFrameCallback(LYTrackpadDevice device) = 0;
    // 0 when the device was started; any other number is the driver's error.
    virtual int startDevice(LYTrackpadDevice device) = 0;
    virtual void stopDevice(LYTrackpadDevice device) = 0;
    virtual bool isRunning(LYTrackpadDevice device) = 0;
};
