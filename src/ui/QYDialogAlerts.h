#pragma once

#include "platform/Alerts.h"

// Alerts and file panels as Qt's modal dialogs, for the program on a real
// desktop. Each call runs a nested modal loop on the main thread and returns
// when the user has answered.
class QYDialogAlerts : public Alerts {
  public:
    int runModal(const LYAlert &alert) override;
    QStringList runOpenPanel(const LYOpenPanel &panel) override;
    QString runSavePanel(const LYSavePanel &panel) override;
};
