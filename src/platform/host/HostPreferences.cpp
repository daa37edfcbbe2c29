#include "platform/host/HostPreferences.h"

#include "base/LYPaths.h"
#include "platform/host/LYPropertyListFile.h"

namespace {

// Preference files are small; this bounds what a damaged one can cost.
constexpr qint64 LYPreferencesReadLimit = 16 * 1024 * 1024;

} // namespace

std::optional<QVariantMap> HostPreferences::domain(const QString &name) {
    if (name.isEmpty() || name.contains('/'))
        return std::nullopt;
    return LYReadPropertyListDictionary(LYPreferencesFolder() + "/" + name + ".plist",
                                        LYPreferencesReadLimit);
}
