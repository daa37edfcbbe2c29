#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// Keys of the login session's dictionary. Any key may be missing or hold a
// value of another type: readers check.
inline const QString LYSessionOnConsoleKey = QStringLiteral("kCGSSessionOnConsoleKey");       // bool
inline const QString LYSessionScreenIsLockedKey = QStringLiteral("CGSSessionScreenIsLocked"); // bool
inline const QString LYSessionLoginDoneKey = QStringLiteral("kCGSessionLoginDoneKey");        // bool
inline const QString LYSessionUserIDKey = QStringLiteral("kCGSSessionUserIDKey");             // number

// The lock under its other spelling, which some systems write instead (bool).
inline const QString LYSessionScreenLockedKey = QStringLiteral("CGSessionScreenIsLocked");

// Whether the login session is the user's own, unlocked and at the console:
// the dictionary can be read, the session owns the console, the screen is not
// locked, the login is done when that is said, and the session's user id,
// when given, is effectiveUserID.
bool LYSessionUsable(const std::optional<QVariantMap> &session, quint32 effectiveUserID);

// The login session this process runs in, and secure keyboard input. Polled,
// never observed: the workspace posts the sleep, wake and session notices.
// Answers on any thread.
class Session {
  public:
    virtual ~Session() = default;

    // A fresh copy of the session's dictionary; nullopt when it cannot be read.
    virtual std::optional<QVariantMap> currentDictionary() = 0;
    // The process's effective user id.
    virtual quint32 effectiveUserID() = 0;
    // The process's real user id (the user who started it).
    virtual quint32 realUserID() = 0;
    // Whether some application turned on secure event input (a password field).
    virtual bool secureEventInputEnabled() = 0;
    // The accessibility display setting that asks for no motion.
    virtual bool reduceMotion() = 0;
};
