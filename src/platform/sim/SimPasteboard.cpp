/*
 * Stores the text unless writes are refused; a refusal keeps the old text.
 */
#include "platform/sim/SimPasteboard.h"

bool SimPasteboard::setString(const QString &text) {
    if (refusing_)
        return false;
    text_ = text;
    return true;
}
