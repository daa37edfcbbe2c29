#pragma once

#include "platform/Bundles.h"

#include <QMap>
#include <mutex>

// Application bundles on the simulated disk. Launching an application puts
// its bundle there; a test installs others (an empty identifier is a bundle
// that names none) or removes one. Thread-safe.
class SimBundles : public Bundles {
  public:
    QString bundleIdentifier(const QString &path) override;

    void install(const QString &path, const QString &identifier);
    void remove(const QString &path);

  private:
    mutable std::mutex mutex_;
    QMap<QString, QString> installed_;
};
