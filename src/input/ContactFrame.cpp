/*
 * Filters raw driver records into a ContactFrame: too high a count or missing records end it at
 * once, otherwise touching contacts are copied in order until the array is full.
 */
#include "input/ContactFrame.h"

#include "platform/Trackpad.h"

#include <cstring>

namespace {

// Copies bytes instead of casting the pointer, as a position in a raw record promises no alignment
// for Value.
template <typename Value> Value field(const unsigned char *record, int offset) {
    Value value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

} // namespace

ContactFrame ContactFrame::read(const unsigned char *records, int count, double timestamp) {
    ContactFrame frame;
    frame.timestamp = timestamp;
    if (count > MaximumRecords || (count != 0 && !records)) {
        frame.overflow = true;
        return frame;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char *record = records + qsizetype(i) * LYContactRecordSize;
        const qint32 state = field<qint32>(record, LYContactStateOffset);
        if (state != LYContactStateTouching && state != LYContactStateTouchingStill)
            continue;
        // Tested before the write, so the index stays below 4: four contacts fill the frame, a
        // fifth marks it.
        if (frame.touching == MaximumContacts) {
            frame.overflow = true;
            break;
        }
        frame.contacts[frame.touching++] = {field<qint32>(record, LYContactIdentifierOffset),
                                            double(field<float>(record, LYContactXOffset)),
                                            double(field<float>(record, LYContactYOffset))};
    }
    return frame;
}
