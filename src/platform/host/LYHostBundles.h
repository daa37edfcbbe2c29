#pragma once

#include "platform/Bundles.h"

#include <atomic>

// Bundles laid out as on the Mac, "<path>/Contents/Info.plist" (binary or
// XML) naming the identifier under "CFBundleIdentifier", so that application
// folders copied from a Mac are recognised.
class LYHostBundles : public Bundles {
  public:
    QString bundleIdentifier(const QString &path) override;
    QVariant infoValue(const QString &path, const QString &key) override;
    // The disk is not watched: a new count every time.
    quint64 changeCount() override;

  private:
    std::atomic<quint64> changeCount_ = 0;
};
