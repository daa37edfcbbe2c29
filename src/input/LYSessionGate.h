#pragma once

#include <QVariantMap>
#include <optional>

// Whether the login session is the user's own, unlocked and at the console:
// the dictionary can be read, the session owns the console, the screen is not
// locked, the login is done when that is said, and the session's user id,
// when given, is effectiveUserID.
bool LYSessionUsable(const std::optional<QVariantMap> &session, quint32 effectiveUserID);
