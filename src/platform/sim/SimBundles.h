#pragma once

#include "platform/Bundles.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <mutex>

// Application bundles on the simulated disk. Launching an application puts
// its bundle there, named after it; a test installs others (an empty
// identifier is a bundle that names none) or replaces one. An information list
// holds "CFBundleIdentifier" when there is one and "CFBundleName" when a name
// was given. Thread-safe.
class SimBundles : public Bundles {
  public:
    QString bundleIdentifier(const QString &path) override;
    QVariant infoValue(const QString &path, const QString &key) override;
    quint64 changeCount() override;

    // A bundle at path; one that was there with another list is replaced.
    void install(const QString &path, const QString &identifier, const QString &name = {});
    // Sets or (with an invalid value) removes one key of an installed bundle's list.
    void setInfoValue(const QString &path, const QString &key, const QVariant &value);
    // Where the bundles are, sorted.
    QStringList paths() const;

  private:
    mutable std::mutex mutex_;
    QMap<QString, QVariantMap> installed_;
    quint64 changeCount_ = 0;
};
