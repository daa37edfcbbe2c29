#pragma once

#include "platform/Bundle.h"

#include <map>

// The program's information list and resources as the test sets them; empty
// until then.
class SimBundle : public Bundle {
  public:
    void setInfoDictionary(const QVariantMap &information) { information_ = information; }
    // Any bytes, UTF-8 or not; an empty optional removes the resource.
    void setResource(const QString &name, const QString &extension, std::optional<QByteArray> bytes);

    QVariantMap infoDictionary() override { return information_; }
    std::optional<QByteArray> resource(const QString &name, const QString &extension) override;

  private:
    QVariantMap information_;
    std::map<QString, QByteArray> resources_; // by "name.extension"
};
