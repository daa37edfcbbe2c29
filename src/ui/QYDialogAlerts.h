#pragma once

#include "platform/Alerts.h"

#include <functional>

// Alerts and file panels as Qt's modal dialogs, for the program on a real
// desktop. Each call runs a nested modal loop on the main thread and returns
// when the user has answered. An alert is titled with the program's name
// (the application's display name) and keeps its texts at least kTextWidth
// wide so that short texts do not wrap line by line. An alert or panel
// without a sheet window belongs to the main window while that is shown, so
// that it stays in front of it. A file panel that names no folder opens where
// the last one chose, else in the home folder.
class QYDialogAlerts : public Alerts {
  public:
    static constexpr int kTextWidth = 360;

    // The window an application-modal alert or panel belongs to while it is visible; none: no owner.
    std::function<QWidget *()> mainWindow;
    // The path of every application bundle there is, which the panels that
    // choose applications browse (this machine's disk holds none: they are
    // the simulated desktop's); none: those panels browse the disk.
    std::function<QStringList()> applicationBundles;

    int runModal(const LYAlert &alert) override;
    QStringList runOpenPanel(const LYOpenPanel &panel) override;
    QString runSavePanel(const LYSavePanel &panel) override;
    void beep() override;

  private:
    QWidget *owner(QWidget *sheetWindow) const;
    QString startFolder(const QString &directory) const;
    void rememberFolder(const QStringList &chosen);

    // The folder the last file or folder was chosen in; empty before the first.
    QString lastFolder_;
};
