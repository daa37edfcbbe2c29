#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

// The switcher's triggers registered as system hot keys, with the system's own
// Command-Tab taken over while they are. A build without it leaves the
// switcher's hotkeys empty, and every trigger then reaches the switcher
// through the event tap. Main thread; the blocks are called on main.
class LYWindowHotkeys {
  public:
    virtual ~LYWindowHotkeys() = default;

    // Registers the triggers of settings while available, withdraws them otherwise.
    virtual void configure(const QJsonObject &settings, bool available) = 0;
    // A registered hot key handles this key with these flags (masked with
    // 0x9E0000), so the tap passes it on.
    virtual bool ownsKey(quint16 keyCode, quint64 flags) const = 0;
    // Withdraws everything and gives the system's hot keys back.
    virtual void stop() = 0;

    // A registered trigger (or its Shift reverse) was pressed: the scope
    // ("all" or "current"), the step, and whether its modifiers were already up.
    std::function<void(const QString &scope, int step, bool released)> onPress;
    // The modifiers changed during a registered interaction.
    std::function<void(quint64 flags)> onModifiers;
    std::function<void(const QString &line)> onDiagnostic;
};
