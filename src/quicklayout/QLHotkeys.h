#pragma once

#include "base/LYError.h"
#include "platform/HotKeys.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <map>

// One accepted registration: the system's reference and the id it carries.
struct QLRegistration {
    HotKeys::HotKeyRef ref = 0;
    quint32 id = 0;
    explicit operator bool() const { return ref != 0; }
};

// The quick layout's bindings as global hot keys with the signature "LYQL" on
// the application target. Each registration spends a new id (never reused,
// also when it fails); a pressed hot key is routed by its id to its binding
// key. The handler is installed with the first registration. Main thread only.
class QLHotkeys {
  public:
    static constexpr quint32 Signature = LYFourCharCode("LYQL");
    using Trigger = std::function<void(const QString &key)>;

    explicit QLHotkeys(Trigger trigger) : trigger_(std::move(trigger)) {}
    ~QLHotkeys() { stop(); }
    QLHotkeys(const QLHotkeys &) = delete;
    QLHotkeys &operator=(const QLHotkeys &) = delete;

    // Registers a validated binding and routes it to key; none with *error set
    // ("无法建立布局快捷键监听。" or "快捷键被系统或其他应用占用（%d），原设置保留。").
    QLRegistration registerBinding(const QJsonObject &binding, const QString &key, LYError *error);
    // The key's hot key from now on is the registration (none: no hot key):
    // the key's earlier hot key is unregistered and its other routes removed.
    void adopt(const QString &key, QLRegistration registration);
    // Takes a registration back, route and all.
    void discard(QLRegistration registration);
    // Unregisters every hot key and removes the handler; errors and ids stay.
    void stop();

    // The handler's work: "LYQL" ids with a route trigger their key.
    LYOSStatus receive(const LYHotKeyEvent &event);

    bool isRegistered(const QString &key) const { return refs_.count(key) > 0; }
    quint32 nextID() const { return nextID_; }
    const std::map<quint32, QString> &routes() const { return routes_; }

    // Why a stored binding is not active, by binding key.
    QMap<QString, QString> errors;

  private:
    bool installHandler();

    Trigger trigger_;
    std::map<QString, HotKeys::HotKeyRef> refs_;
    std::map<quint32, QString> routes_;
    quint32 nextID_ = 1;
    HotKeys::HandlerRef handler_ = 0;
};
