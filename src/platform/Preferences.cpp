/*
 * Copies chosen keys out of a preference domain, and hands out the installed Preferences service
 * or ends the program through qFatal.
 */
#include "platform/Preferences.h"

#include "platform/Platform.h"

#include <QtGlobal>

QVariantMap Preferences::copyValues(const QString &domainName, const QStringList &keys, QString *unreadable) {
    QVariantMap values;
    // One read serves every key, so the values come from one snapshot.
    const std::optional<QVariantMap> all = domain(domainName, unreadable);
    if (!all)
        return values;
    for (const QString &key : keys)
        if (all->contains(key))
            values.insert(key, all->value(key));
    return values;
}

Preferences &LYPlatformRegistry::preferences() const {
    if (!services.preferences)
        qFatal("platform service Preferences is not installed");
    return *services.preferences;
}
