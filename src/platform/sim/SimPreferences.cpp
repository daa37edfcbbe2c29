/*
 * Keeps preference domains in a map and counts lookups by name, found or not; a missing domain
 * answers nullopt and sets no unreadable text.
 */
#include "platform/sim/SimPreferences.h"

std::optional<QVariantMap> SimPreferences::domain(const QString &name, QString *) {
    ++reads_[name];
    const auto found = domains_.constFind(name);
    if (found == domains_.constEnd())
        return std::nullopt;
    return *found;
}

void SimPreferences::setDomain(const QString &name, const QVariantMap &values) {
    domains_.insert(name, values);
}

void SimPreferences::removeDomain(const QString &name) {
    domains_.remove(name);
}
