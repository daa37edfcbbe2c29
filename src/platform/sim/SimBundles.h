#pragma once

#include "platform/Bundles.h"

#include <QMap>
#include <QVariantMap>
#include <mutex>

// Application bundles on the simulated disk. Launching an application puts
// its bundle there, named after it; a test installs others (an empty
// identifier is a bundle that names none) or removes one. An information list
// holds "CFBundleIdentifier" when there is one and "CFBundleName" when a name
// was given. Thread-safe.
class SimBundles : public Bundles {
  public:
    QString bundleIdentifier(const QString &path) override;
    QVariant infoValue(const QString &path, const QString &key) override;

    void install(const QString &path, const QString &identifier, const QString &name = {});
    // Sets or (with an invalid value) removes one key of an installed bundle's list.
    void setInfoValue(const QString &path, const QString &key, const QVariant &value);
    void remove(const QString &path);

  private:
    mutable std::mutex mutex_;
    QMap<QString, QVariantMap> installed_;
};
