#include "platform/LYConsoleSession.h"

#include "base/QLNumber.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Session.h"

#include <optional>

namespace {

bool isTrue(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool consoleSession(const QVariantMap &dictionary, quint32 effectiveUserID) {
    if (!isTrue(dictionary.value(LYSessionOnConsoleKey)) ||
        !isTrue(dictionary.value(LYSessionLoginDoneKey)) ||
        isTrue(dictionary.value(LYSessionScreenIsLockedKey)))
        return false;
    const QVariant user = dictionary.value(LYSessionUserIDKey);
    return QLNumber(user) && user.toDouble() == double(effectiveUserID);
}

// The dictionary's answer, kept per thread while the session hands out the
// very same dictionary (a shared copy, so the same contents) for the same
// user: the window switcher asks on every key.
struct ConsoleAnswer {
    QVariantMap dictionary;
    quint32 effectiveUserID = 0;
    bool console = false;
};

bool keptConsoleSession(const QVariantMap &dictionary, quint32 effectiveUserID,
                        std::optional<ConsoleAnswer> &kept) {
    if (!kept || !kept->dictionary.isSharedWith(dictionary) || kept->effectiveUserID != effectiveUserID)
        kept = ConsoleAnswer{dictionary, effectiveUserID, consoleSession(dictionary, effectiveUserID)};
    return kept->console;
}

} // namespace

bool LYConsoleSessionReady() {
    thread_local std::optional<ConsoleAnswer> kept;
    Session &session = LYPlatform().session();
    const std::optional<QVariantMap> dictionary = session.currentDictionary();
    return dictionary && keptConsoleSession(*dictionary, session.effectiveUserID(), kept) &&
           LYPlatform().accessibility().isProcessTrusted();
}
