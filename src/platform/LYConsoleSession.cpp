#include "platform/LYConsoleSession.h"

#include "base/QLNumber.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Session.h"

namespace {

bool isTrue(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

bool LYConsoleSessionReady() {
    Session &session = LYPlatform().session();
    const std::optional<QVariantMap> dictionary = session.currentDictionary();
    if (!dictionary || !isTrue(dictionary->value(LYSessionOnConsoleKey)) ||
        !isTrue(dictionary->value(LYSessionLoginDoneKey)) ||
        isTrue(dictionary->value(LYSessionScreenIsLockedKey)))
        return false;
    const QVariant user = dictionary->value(LYSessionUserIDKey);
    if (!QLNumber(user) || user.toDouble() != double(session.effectiveUserID()))
        return false;
    return LYPlatform().accessibility().isProcessTrusted();
}
