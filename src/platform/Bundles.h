#pragma once

#include <QString>
#include <QVariant>

// Application bundles on disk, read only. Any thread.
class Bundles {
  public:
    virtual ~Bundles() = default;

    // The identifier of the application bundle at path; empty when nothing is
    // there, it is no bundle, or the bundle names no identifier.
    virtual QString bundleIdentifier(const QString &path) = 0;
    // The value of one key of the bundle's information list at path, with its
    // property-list type ("CFBundleName", "CFBundleDisplayName"); none when
    // the bundle or the key is missing.
    virtual QVariant infoValue(const QString &path, const QString &key) = 0;
};
