#pragma once

#include <QString>

// Application bundles on disk, read only. Any thread.
class Bundles {
  public:
    virtual ~Bundles() = default;

    // The identifier of the application bundle at path; empty when nothing is
    // there, it is no bundle, or the bundle names no identifier.
    virtual QString bundleIdentifier(const QString &path) = 0;
};
