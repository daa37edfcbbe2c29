#pragma once

#include "platform/Bundle.h"

// The program's information list ("Info.json") and resources, compiled into
// the program as Qt resources under ":/bundle".
class LYHostBundle : public Bundle {
  public:
    QVariantMap infoDictionary() override;
    std::optional<QByteArray> resource(const QString &name, const QString &extension) override;
};
