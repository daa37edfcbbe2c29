#pragma once

#include "platform/Updates.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// The configuration problem of the update settings in the program's
// information list, or none when the updater may be created with them.
std::optional<QString> LYUpdateConfigurationIssue(const QVariantMap &information, bool enabled);

// The program's only contact with the update framework. It refuses an
// incomplete or unsafe configuration before the framework is even created,
// gates every check behind canProceed so that no update window interrupts an
// operation, and keeps one status line for the interface. Main thread only,
// the framework's calls included.
class LYUpdateController : public LYUpdaterDelegate {
  public:
    // Reads the program's information list; the status is the configuration
    // problem or "尚未检查更新". Calls no callback.
    explicit LYUpdateController(bool enabled);
    ~LYUpdateController() override;
    LYUpdateController(const LYUpdateController &) = delete;
    LYUpdateController &operator=(const LYUpdateController &) = delete;

    // Creates and starts the framework's updater; runs once, later calls do nothing.
    void start();
    // A check started by the user.
    void checkForUpdates();

    bool enabled() const { return enabled_; }
    bool started() const { return started_; }
    bool observing() const { return observing_; }
    bool available() const { return available_; }
    const QString &statusText() const { return statusText_; }
    const QVariantMap &information() const { return information_; }
    bool canCheckForUpdates() const;
    bool automaticallyChecksForUpdates() const;
    // Ignored while not available.
    void setAutomaticallyChecksForUpdates(bool on);
    void setUpdateStatus(const QString &text);

    // After every status change and every change the updater reports.
    std::function<void()> onChange;
    // The shell's gate; empty means always allowed.
    std::function<bool()> canProceed;

    QString feedURLString() override;
    QStringList feedParameters() override;
    bool mayPerformUpdateCheck(LYError *error) override;
    void didFindValidUpdate(const QString &displayVersion) override;
    void didNotFindUpdate(int reason) override;
    void willInstallUpdate() override;
    void didFinishUpdateCycle(std::optional<int> errorCode) override;

  private:
    void notifyChange();
    QString lastCheckStatus() const;

    bool enabled_ = false;
    bool started_ = false;
    bool observing_ = false;
    bool available_ = false;
    QString statusText_;
    QVariantMap information_;
    std::unique_ptr<LYUpdater> controller_;
};
