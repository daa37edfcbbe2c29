#pragma once

#include "appswitcher/LYDirectDescriptor.h"
#include "platform/HotKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class LYTimer;

// The applications' full shortcuts as global hot keys with the signature
// "LYAp". A press activates the application without the app bar; being hot
// keys, not tap events, they keep working while secure event input is on.
//
// Main thread only: configure, setAvailable, rebuildRegistrations and stop
// re-post themselves to the main queue when called elsewhere; the retry timer
// and a posted activation hold the object weakly.
class LYDirectShortcuts : public QObject {
  public:
    using Activation = std::function<void(const QJsonObject &entry)>;

    static constexpr quint32 Signature = LYFourCharCode("LYAp");

    explicit LYDirectShortcuts(Activation activation);
    ~LYDirectShortcuts() override;

    // --- class operations, any thread ---
    static std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers,
                                                     const QJsonArray &applications);

    // The store's "applications"; enabled when the store asks for direct
    // shortcuts (custom list with the switch on). An unchanged configuration
    // touches no registration.
    void configureApplications(const QJsonArray &applications, bool enabled);
    // Whether the session allows global shortcuts now (set by the hub).
    void setAvailable(bool available);
    // Every registration made afresh, with new identities.
    void rebuildRegistrations();
    void stop();

    // The hot-key handler's work; answers LYEventNotHandledErr for anything
    // that is not a known "LYAp" identity.
    LYOSStatus receiveEvent(const LYHotKeyEvent &event);

    const QString &statusSummary() const { return statusSummary_; }
    quint32 registeredCount() const { return registeredCount_; }
    bool enabled() const { return enabled_; }
    bool available() const { return available_; }
    quint32 nextIdentity() const { return nextIdentity_; }
    void setNextIdentity(quint32 identity) { nextIdentity_ = identity; }
    const std::map<quint32, QString> &applicationsByIdentity() const { return applicationsByIdentity_; }
    const std::set<quint32> &pressed() const { return pressed_; }
    bool retryScheduled() const { return retryTimer_ != nullptr; }
    bool handlerInstalled() const { return eventHandler_ != 0; }

  private:
    void unregisterApplication(const QString &bundleID);
    void removeRegistrations();
    void retryFailures();
    void ensureRetryTimer();
    void refreshSummary();
    bool installHandler();
    void registerApplication(const LYDirectShortcutDescriptor &descriptor);
    void activate(quint32 identity);

    QString statusSummary_ = QStringLiteral("尚未设置应用直达快捷键");
    quint32 registeredCount_ = 0;
    Activation activation_;
    bool enabled_ = false;
    bool available_ = false;
    quint32 nextIdentity_ = 1;
    HotKeys::HandlerRef eventHandler_ = 0;
    std::shared_ptr<LYTimer> retryTimer_;
    QString handlerError_;
    // Keyed by bundle identifier; std::map keeps the plain string order the
    // summary lists them in.
    std::map<QString, QJsonObject> entries_;
    std::map<QString, LYDirectShortcutDescriptor> descriptors_;
    std::map<QString, HotKeys::HotKeyRef> references_;
    std::map<QString, quint32> identities_;
    std::map<quint32, QString> applicationsByIdentity_;
    std::map<QString, QString> validationErrors_;
    std::map<QString, QString> registrationErrors_;
    std::set<quint32> pressed_;
};

// The hot-key handler installed on the application target: hands the event to
// the LYDirectShortcuts given as userData.
LYOSStatus LYDirectEventHandler(const LYHotKeyEvent &event, void *userData);
