/*
 * Keeps the information lists of installed bundles by path under one mutex, and counts changes to
 * paths already known, so a reader can tell that earlier answers may be stale.
 */
#include "platform/sim/SimBundles.h"

namespace {

const QString IdentifierKey = QStringLiteral("CFBundleIdentifier");

} // namespace

QString SimBundles::bundleIdentifier(const QString &path) {
    std::lock_guard guard(mutex_);
    // An unknown path or key ends as an empty string, without adding an entry.
    return installed_.value(path).value(IdentifierKey).toString();
}

QVariant SimBundles::infoValue(const QString &path, const QString &key) {
    std::lock_guard guard(mutex_);
    return installed_.value(path).value(key);
}

void SimBundles::install(const QString &path, const QString &identifier, const QString &name) {
    std::lock_guard guard(mutex_);
    QVariantMap info;
    if (!identifier.isEmpty())
        info.insert(IdentifierKey, identifier);
    if (!name.isEmpty())
        info.insert(QStringLiteral("CFBundleName"), name);
    // A first installation or an identical one leaves the count alone; only different information
    // for a known path raises it.
    const auto there = installed_.constFind(path);
    if (there != installed_.cend() && *there == info)
        return;
    if (there != installed_.cend())
        ++changeCount_;
    installed_.insert(path, info);
}

quint64 SimBundles::changeCount() {
    std::lock_guard guard(mutex_);
    return changeCount_;
}

void SimBundles::setInfoValue(const QString &path, const QString &key, const QVariant &value) {
    std::lock_guard guard(mutex_);
    auto it = installed_.find(path);
    if (it == installed_.end())
        return;
    if (value.isValid())
        it->insert(key, value);
    else
        it->remove(key);
    // Raised even when the value was already the same.
    ++changeCount_;
}

QStringList SimBundles::paths() const {
    std::lock_guard guard(mutex_);
    return installed_.keys();
}
