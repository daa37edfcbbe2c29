#pragma once

#include "platform/Bundles.h"

// Bundles laid out as on the Mac, "<path>/Contents/Info.plist" (binary or
// XML) naming the identifier under "CFBundleIdentifier", so that application
// folders copied from a Mac are recognised.
class LYHostBundles : public Bundles {
  public:
    QString bundleIdentifier(const QString &path) override;
    QVariant infoValue(const QString &path, const QString &key) override;
};
