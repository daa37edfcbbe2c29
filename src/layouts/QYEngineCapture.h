#pragma once

#include "layouts/LiveWindowRecord.h"
#include "layouts/QYCaptureService.h"

#include <optional>

class QYEngine;

// Storing from the interface over the layouts engine itself. The window a pick
// read is kept whole (with its Accessibility element), so that storing it
// writes exactly what the user confirmed. The capture calls run on
// "local.lanye.operations" one at a time, as the service says.
class QYEngineCapture : public QYCaptureService {
  public:
    explicit QYEngineCapture(QYEngine &engine) : engine_(engine) {}

    QJsonArray currentDisplays() override;
    std::optional<QJsonObject> currentProfile() override;
    int storeAllWindows(LYError *error) override;
    std::optional<QJsonObject> focusedWindow(LYError *error) override;
    int storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) override;

  private:
    QYEngine &engine_;
    std::optional<LiveWindowRecord> picked_;
};
