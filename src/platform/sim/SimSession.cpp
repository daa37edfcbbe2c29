#include "platform/sim/SimSession.h"

#include "base/Dispatch.h"

std::optional<QVariantMap> SimSession::currentDictionary() {
    if (lockAt_ && *lockAt_ <= LYUptime()) {
        locked_ = true;
        lockAt_.reset();
    }
    if (!readable_)
        return std::nullopt;
    QVariantMap dictionary{{LYSessionOnConsoleKey, onConsole_},
                           {LYSessionLoginDoneKey, loginDone_},
                           {LYSessionUserIDKey, userID_}};
    // The system only names the lock while the screen is locked.
    if (locked_)
        dictionary.insert(LYSessionScreenIsLockedKey, true);
    return dictionary;
}
