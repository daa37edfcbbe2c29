#pragma once

#include "platform/Preferences.h"

#include <QMap>

// Preference domains held in memory. Tests set a domain's values (with the
// property-list types the host would read), or mark a domain unreadable.
class SimPreferences : public Preferences {
  public:
    using Preferences::domain;
    std::optional<QVariantMap> domain(const QString &name, QString *unreadable) override;

    void setDomain(const QString &name, const QVariantMap &values);
    void removeDomain(const QString &name);
    int reads(const QString &name) const { return reads_.value(name); }

  private:
    QMap<QString, QVariantMap> domains_;
    QMap<QString, int> reads_;
};
