#pragma once

#include <QtGlobal>
#include <array>

// One trackpad frame as the swipe detectors see it: a fixed-size value that
// the driver's thread fills and hands to the gesture queue.
struct ContactFrame {
    static constexpr int MaximumContacts = 4;
    // More records than this in one frame mark a faulty frame.
    static constexpr int MaximumRecords = 32;

    struct Contact {
        qint32 identifier = 0;
        double x = 0; // 0 (left) to 1 (right)
        double y = 0; // 0 (bottom) to 1 (top)
    };

    qint32 touching = 0; // contacts used, 0-4
    double timestamp = 0;
    // The frame cannot be trusted: more than 32 records, a count without
    // records, or more than four touching contacts (the first four are kept).
    bool overflow = false;
    std::array<Contact, MaximumContacts> contacts{}; // touching ones, in driver order

    // Reads the driver's records (the layout in platform/Trackpad.h), keeping
    // only touching contacts. Allocates nothing: it runs on the driver's thread.
    static ContactFrame read(const unsigned char *records, int count, double timestamp);
};
