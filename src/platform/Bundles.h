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
    // A count that changes whenever a bundle is replaced, edited or removed:
    // while it stays the same, every answer that found a bundle still holds
    // (one added where there was none does not change it). A service that
    // cannot watch the bundles answers a new count every time.
    virtual quint64 changeCount() = 0;
};
