/*
 * Keeps a table of simulated trackpads and passes contact frames to the callback registered for a
 * device. Frames given as contacts are first packed into the driver's record layout and then take
 * the same path as raw records. A frame gets through only when the device has a callback and its
 * last start left it running; registering and starting may come in either order. One mutex guards
 * the table and the load flag, and it is released before a callback runs.
 */
#include "platform/sim/SimTrackpad.h"

#include <cstring>

namespace {

// The device's state in the map, or null; const with a const map.
template <typename Devices> auto *find(Devices &devices, LYTrackpadDevice device) {
    // The pointer leads into the map's own entry, so it is used only while the caller holds the
    // mutex.
    const auto found = devices.find(device);
    return found != devices.end() ? &found->second : nullptr;
}

} // namespace

bool SimTrackpad::load() {
    std::lock_guard lock(mutex_);
    return loadable_;
}

std::vector<LYTrackpadDevice> SimTrackpad::deviceList() {
    std::lock_guard lock(mutex_);
    std::vector<LYTrackpadDevice> list;
    for (const auto &[device, state] : devices_)
        list.push_back(device);
    return list;
}

void SimTrackpad::registerContactFrameCallback(LYTrackpadDevice device, LYContactFrameCallback callback) {
    std::lock_guard lock(mutex_);
    if (Device *state = find(devices_, device))
        state->callback = std::move(callback);
}

void SimTrackpad::unregisterContactFrameCallback(LYTrackpadDevice device) {
    // Stores an empty callback through the method above, which takes the mutex; locking here too
    // would deadlock, as std::mutex is not recursive.
    registerContactFrameCallback(device, nullptr);
}

int SimTrackpad::startDevice(LYTrackpadDevice device) {
    std::lock_guard lock(mutex_);
    Device *state = find(devices_, device);
    if (!state)
        return -1;
    // Failed starts are counted too. Status and running state are set apart from each other, so a
    // start can answer 0 and still leave the device stopped.
    ++state->starts;
    state->running = state->runsAfterStart;
    return state->startStatus;
}

void SimTrackpad::stopDevice(LYTrackpadDevice device) {
    std::lock_guard lock(mutex_);
    if (Device *state = find(devices_, device))
        state->running = false;
}

bool SimTrackpad::isRunning(LYTrackpadDevice device) {
    std::lock_guard lock(mutex_);
    const Device *state = find(devices_, device);
    return state && state->running;
}

void SimTrackpad::setLoadable(bool loadable) {
    std::lock_guard lock(mutex_);
    loadable_ = loadable;
}

LYTrackpadDevice SimTrackpad::addDevice() {
    std::lock_guard lock(mutex_);
    const LYTrackpadDevice device = nextDevice_++;
    // Indexing with a new key inserts a default entry: no callback, not running, and a start that
    // succeeds.
    devices_[device];
    return device;
}

void SimTrackpad::setStartResult(LYTrackpadDevice device, int status, bool runs) {
    std::lock_guard lock(mutex_);
    if (Device *state = find(devices_, device)) {
        state->startStatus = status;
        state->runsAfterStart = runs;
    }
}

bool SimTrackpad::feed(LYTrackpadDevice device, const std::vector<SimContact> &contacts, double timestamp) {
    const QByteArray bytes = records(contacts);
    return feedRecords(device, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       int(contacts.size()), timestamp);
}

bool SimTrackpad::feedRecords(LYTrackpadDevice device, const unsigned char *records, int count,
                              double timestamp) {
    // Copied under the lock and called after it is released, so a callback may itself call
    // stopDevice() or unregister without deadlocking.
    LYContactFrameCallback callback;
    {
        std::lock_guard lock(mutex_);
        const Device *state = find(devices_, device);
        if (!state || !state->running || !state->callback)
            return false;
        callback = state->callback;
    }
    callback(device, records, count, timestamp);
    return true;
}

QByteArray SimTrackpad::records(const std::vector<SimContact> &contacts) {
    // Zero-filled, so the bytes of a record that no field below covers read as 0. No contacts give
    // an empty array, which is still delivered as a frame with count 0.
    QByteArray bytes(qsizetype(contacts.size()) * LYContactRecordSize, '\0');
    char *record = bytes.data();
    for (const SimContact &contact : contacts) {
        // The record holds coordinates as floats, so the doubles are narrowed before their bytes
        // are copied.
        const float x = float(contact.x);
        const float y = float(contact.y);
        std::memcpy(record + LYContactIdentifierOffset, &contact.identifier, sizeof contact.identifier);
        std::memcpy(record + LYContactStateOffset, &contact.state, sizeof contact.state);
        std::memcpy(record + LYContactXOffset, &x, sizeof x);
        std::memcpy(record + LYContactYOffset, &y, sizeof y);
        record += LYContactRecordSize;
    }
    return bytes;
}

bool SimTrackpad::hasCallback(LYTrackpadDevice device) const {
    std::lock_guard lock(mutex_);
    const Device *state = find(devices_, device);
    return state && state->callback;
}

int SimTrackpad::startCount(LYTrackpadDevice device) const {
    std::lock_guard lock(mutex_);
    const Device *state = find(devices_, device);
    return state ? state->starts : 0;
}
