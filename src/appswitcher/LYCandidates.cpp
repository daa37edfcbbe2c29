/*
 * Thin wrappers over LYCandidateBuilder: the list functions each use a temporary builder that dies
 * with the call, and the single entry looks up this program's own identifier to exclude it.
 */
#include "appswitcher/LYCandidates.h"

#include "appswitcher/LYCandidateBuilder.h"

std::optional<QJsonObject> LYApplicationEntry(const QString &path, const QString &key) {
    return LYCandidateBuilder::entry(path, key, LYCandidateBuilder::ownBundleIdentifier());
}

QJsonArray LYRunningEntries(const QStringList &recent) {
    return LYCandidateBuilder().runningEntries(recent);
}

QJsonArray LYBuildCandidates(const QJsonObject &settings, const QStringList &recent) {
    return LYCandidateBuilder().build(settings, recent);
}
