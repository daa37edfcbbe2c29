#pragma once

#include <QVariantMap>
#include <functional>
#include <optional>

// The media session gate: secure event input is off, and the session's
// dictionary exists, says on console and login done (both true), names the
// process's real user id, and says in neither spelling that the screen is
// locked.
bool LYMediaSessionOpen(bool secureInput, const std::optional<QVariantMap> &session, quint32 realUserID);

// The gate, read from the platform now. Any thread.
bool LYMediaSessionAllowed();

// Whether a read or command is still the current one: made when it starts,
// it answers false once the backend moved to another generation. Any thread.
using LYMediaCurrent = std::function<bool()>;
