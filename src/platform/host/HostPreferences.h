#pragma once

#include "platform/Preferences.h"

// Other applications' preference domains read from "<domain>.plist" (binary
// or XML) in the preferences folder of ours, so files copied from a Mac can be
// read. A missing, oversized, unparsable or non-dictionary file is an
// unreadable domain; one that exists is also reported (LYReportFileRefusal).
class HostPreferences : public Preferences {
  public:
    std::optional<QVariantMap> domain(const QString &name) override;
};
