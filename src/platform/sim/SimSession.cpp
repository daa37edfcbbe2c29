#include "platform/sim/SimSession.h"

std::optional<QVariantMap> SimSession::currentDictionary() {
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
