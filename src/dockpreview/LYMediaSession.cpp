/*
 * Decides whether media may be read or steered in the current login session, from a pure test on
 * given facts and a wrapper that gathers them.
 */
#include "dockpreview/LYMediaSession.h"

#include "base/QLNumber.h"
#include "platform/Platform.h"
#include "platform/Session.h"

bool LYMediaSessionOpen(bool secureInput, const std::optional<QVariantMap> &session, quint32 realUserID) {
    if (secureInput || !session)
        return false;
    if (!QLTrue(session->value(LYSessionOnConsoleKey)) || !QLTrue(session->value(LYSessionLoginDoneKey)))
        return false;
    const QVariant user = session->value(LYSessionUserIDKey);
    if (!QLNumber(user) || user.toDouble() != double(realUserID))
        return false;
    return !QLTrue(session->value(LYSessionScreenIsLockedKey)) &&
           !QLTrue(session->value(LYSessionScreenLockedKey));
}

bool LYMediaSessionAllowed() {
    Session &session = LYPlatform().session();
    // Asked first, so that the session dictionary is not fetched while secure input is on.
    if (session.secureEventInputEnabled())
        return false;
    return LYMediaSessionOpen(false, session.currentDictionary(), session.realUserID());
}
