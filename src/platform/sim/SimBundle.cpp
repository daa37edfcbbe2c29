/*
 * Keeps the test's resources in a map; setting and reading build the same key through fileName.
 */
#include "platform/sim/SimBundle.h"

namespace {

QString fileName(const QString &name, const QString &extension) {
    return name + QLatin1Char('.') + extension;
}

} // namespace

void SimBundle::setResource(const QString &name, const QString &extension, std::optional<QByteArray> bytes) {
    // Tests for presence, not content: an empty byte array is stored and read back as an existing
    // resource.
    if (bytes)
        resources_[fileName(name, extension)] = *bytes;
    else
        resources_.erase(fileName(name, extension));
}

std::optional<QByteArray> SimBundle::resource(const QString &name, const QString &extension) {
    const auto found = resources_.find(fileName(name, extension));
    if (found == resources_.end())
        return std::nullopt;
    return found->second;
}
