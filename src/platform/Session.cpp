/*
 * Judges a login session by its dictionary, refusing at the first check that fails.
 */
#include "platform/Session.h"

#include "base/QLNumber.h"

#include <cmath>

bool LYSessionUsable(const std::optional<QVariantMap> &session, quint32 effectiveUserID) {
    if (!session)
        return false;
    if (!QLTrue(session->value(LYSessionOnConsoleKey)))
        return false;
    if (QLTrue(session->value(LYSessionScreenIsLockedKey)))
        return false;
    // A missing login-done key does not refuse the session; one that is present must be true.
    if (session->contains(LYSessionLoginDoneKey) && !QLTrue(session->value(LYSessionLoginDoneKey)))
        return false;
    if (session->contains(LYSessionUserIDKey)) {
        const QVariant value = session->value(LYSessionUserIDKey);
        if (!QLNumber(value))
            return false;
        // Read as an unsigned 32-bit number: range-checked, then truncated.
        const double userID = value.toDouble();
        // The range is checked first because converting an out-of-range double to quint32 is
        // undefined; 501.9 becomes 501.
        if (userID < 0 || userID >= 4294967296.0 || quint32(std::trunc(userID)) != effectiveUserID)
            return false;
    }
    return true;
}
