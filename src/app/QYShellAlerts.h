#pragma once

#include <QString>
#include <functional>

// The shell's modal alerts. Both first close the switching overlays, so that
// no panel of another feature covers the alert or holds the keyboard, then
// bring the application forward and run the alert through the platform's
// Alerts service; they return only once it is dismissed. Main thread only.
class QYShellAlerts {
  public:
    explicit QYShellAlerts(std::function<void()> cancelSwitchingOverlays)
        : cancelSwitchingOverlays_(std::move(cancelSwitchingOverlays)) {}

    // One button "好"; a null detail shows as empty.
    void message(const QString &title, const QString &detail = {});
    // "继续" (default) and "取消"; true only when "继续" ended the alert.
    bool confirm(const QString &title, const QString &detail);

    // Explains how to grant window control, then opens the privacy settings.
    void permission();
    // True when the process is trusted; otherwise explains (permission()) and
    // answers false. Never shows the system's own trust prompt.
    bool ensurePermission();

  private:
    int run(const QString &title, const QString &detail, const QStringList &buttons);

    std::function<void()> cancelSwitchingOverlays_;
};
