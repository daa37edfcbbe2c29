/*
 * Picks one of two session dictionaries that describe() builds together, so a read only decides
 * whether the screen is locked.
 */
#include "platform/sim/SimSession.h"

#include "base/Dispatch.h"

std::optional<QVariantMap> SimSession::currentDictionary() {
    if (!readable_)
        return std::nullopt;
    // A timed lock is worked out at each read and leaves locked_ alone: with lockAt_ at 10, uptime
    // 9.9 reads unlocked and 10 locked.
    const bool locked = locked_ || (lockAt_ && *lockAt_ <= LYUptime());
    return locked ? lockedDictionary_ : unlockedDictionary_;
}

void SimSession::describe(bool onConsole, bool loginDone, quint32 userID) {
    onConsole_ = onConsole;
    loginDone_ = loginDone;
    userID_ = userID;
    unlockedDictionary_ = QVariantMap{
        {LYSessionOnConsoleKey, onConsole}, {LYSessionLoginDoneKey, loginDone}, {LYSessionUserIDKey, userID}};
    // The system only names the lock while the screen is locked.
    lockedDictionary_ = unlockedDictionary_;
    lockedDictionary_.insert(LYSessionScreenIsLockedKey, true);
}
