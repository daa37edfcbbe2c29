#include "platform/sim/SimBundles.h"

QString SimBundles::bundleIdentifier(const QString &path) {
    std::lock_guard guard(mutex_);
    return installed_.value(path);
}

void SimBundles::install(const QString &path, const QString &identifier) {
    std::lock_guard guard(mutex_);
    installed_.insert(path, identifier);
}

void SimBundles::remove(const QString &path) {
    std::lock_guard guard(mutex_);
    installed_.remove(path);
}
