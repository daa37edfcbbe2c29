#pragma once

#include "platform/Preferences.h"

// Other applications' preference domains read from "<domain>.plist" (binary
// or XML) in the preferences folder of ours, so files copied from a Mac can be
// read. A missing, oversized, unparsable or non-dictionary file is an
// unreadable domain; one that exists is also reported (LYReportFileRefusal)
// and named with its cause to the caller that asks.
class HostPreferences : public Preferences {
  public:
    using Preferences::domain;
    std::optional<QVariantMap> domain(const QString &name, QString *unreadable) override;
};
