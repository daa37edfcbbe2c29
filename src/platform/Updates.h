#pragma once

#include "base/LYError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The keys of the program's information list that configure the updater.
inline const QString LYUpdateFeedURLKey = QStringLiteral("LYUpdateFeedURL");
inline const QString LYUpdatePublicKeyKey = QStringLiteral("LYUpdatePublicKey");
inline const QString LYUpdateVerifyBeforeExtractionKey = QStringLiteral("LYUpdateVerifyBeforeExtraction");
inline const QString LYUpdateRequireSignedFeedKey = QStringLiteral("LYUpdateRequireSignedFeed");

// How an update cycle ended without finding an update.
inline constexpr int LYUpdateNotFoundLatestVersion = 1; // the running version is the newest
// Update cycles that end with these codes ended on purpose (cancelled by the
// user, or refused by the delegate) and are not failures.
inline constexpr int LYUpdateErrorCancelled = 1001;
inline constexpr int LYUpdateErrorCheckRefused = 4007;

// What the updater asks of its owner and tells it. Called on the main thread.
class LYUpdaterDelegate {
  public:
    virtual ~LYUpdaterDelegate() = default;

    virtual QString feedURLString() = 0;
    // Extra query parameters sent with the feed request.
    virtual QStringList feedParameters() = 0;
    // Asked before every check, scheduled or user-started; false with an
    // error skips that check.
    virtual bool mayPerformUpdateCheck(LYError *error) = 0;
    virtual void didFindValidUpdate(const QString &displayVersion) = 0;
    virtual void didNotFindUpdate(int reason) = 0;
    virtual void willInstallUpdate() = 0;
    // errorCode is empty when the cycle ended without an error.
    virtual void didFinishUpdateCycle(std::optional<int> errorCode) = 0;
};

// One updater made by the update framework. Main thread only.
class LYUpdater {
  public:
    virtual ~LYUpdater() = default;

    // Starts the updater once; false with an error when it cannot run.
    virtual bool start(LYError *error) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // Wall-clock seconds of the last finished check; empty when there was none.
    virtual std::optional<double> lastUpdateCheckDate() const = 0;
    // A user-started check; the framework shows its own windows for what it finds.
    virtual void checkForUpdates() = 0;

    // Called after canCheckForUpdates, automaticallyChecksForUpdates or
    // lastUpdateCheckDate changed; empty while nobody observes.
    std::function<void()> onPropertiesChanged;
};

// The software-update framework.
class Updates {
  public:
    virtual ~Updates() = default;

    // A new updater, not yet started, asking the delegate, which must outlive it.
    virtual std::unique_ptr<LYUpdater> createUpdater(LYUpdaterDelegate &delegate) = 0;
};
