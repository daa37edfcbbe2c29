/*
 * Chooses a domain's source by name; a shown Dock answers without touching the unreadable
 * argument.
 */
#include "platform/sim/SimDockPreferences.h"

#include "platform/sim/SimDock.h"

std::optional<QVariantMap> SimDockPreferences::domain(const QString &name, QString *unreadable) {
    if (name == QLatin1String("com.apple.dock") && dock_.isShown())
        return dock_.preferences();
    return other_.domain(name, unreadable);
}
