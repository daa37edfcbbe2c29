#pragma once

#include "base/LYError.h"
#include "platform/HotKeys.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QWidget;
class QYEngine;
class QYLabel;
class QYSettingsController;

// One key the hot-key rows offer: a virtual key code and its name.
struct QYKeyChoice {
    quint32 code = 0;
    QString name;
};

// The three global hot keys of the window layouts ("restoreAll", "storeAll",
// "menu"): Carbon hot keys with the signature "QYhk" on the application
// target, kept in settings "hotkeys". A combination is saved only once the
// system has accepted its registration, and an earlier one is given up only
// once the new one is saved. Part of the general settings; everything runs
// on the main thread.
class QYLayoutHotkeys : public QObject {
    Q_OBJECT
  public:
    static constexpr quint32 Signature = LYFourCharCode("QYhk");
    static const std::array<QString, 3> &actionNames();
    static const std::array<QString, 3> &rowLabels();
    // The 48 offered keys: A-Z, 0-9, F1-F12.
    static const QList<QYKeyChoice> &keyChoices();

    // Installs the press handler and registers the saved hot keys.
    QYLayoutHotkeys(QYSettingsController &controller, QYEngine &engine);
    // Unregisters every layout hot key and removes the handler.
    ~QYLayoutHotkeys() override;

    LYOSStatus registerAction(const QString &action, quint32 keyCode, quint32 modifiers,
                              HotKeys::HotKeyRef *result);
    // Unregisters all and registers what the settings hold again; the saved
    // entries themselves are never changed here.
    void reloadHotkeys();
    void syncHotkeyRows();
    // Saves row `tag`'s combination; nothing for a tag beyond the rows.
    void applyHotkey(int tag);
    // Removes row `tag`'s hot key; nothing for a tag beyond the rows.
    void clearHotkey(int tag);

    // Builds the rows and the status line into the "全局快捷键" page.
    void buildPage(QWidget *page);

    // Why saved hot keys are not active, one line per reason.
    const QString &registrationErrors() const { return registrationErrors_; }
    bool isActive(const QString &action) const { return hotkeyRefs_.count(action) > 0; }
    QComboBox *keyPopUp(int row) const;
    QCheckBox *modifierBox(int row, int index) const;
    QYLabel *stateLabel(int row) const;
    QYLabel *hotkeyStatus() const;

  private:
    struct Row {
        QPointer<QComboBox> key;
        std::array<QPointer<QCheckBox>, 4> modifiers;
        QPointer<QYLabel> state;
    };
    struct Combination {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        bool operator==(const Combination &) const = default;
    };

    LYOSStatus handle(const LYHotKeyEvent &event);
    QJsonObject hotkeys() const;
    // The entry of an action when it is an object whose two values are numbers.
    std::optional<Combination> savedCombination(const QJsonObject &hotkeys, const QString &action) const;
    std::optional<QString> refusal(int index, Combination combination) const;
    void unregister(const QString &action);
    bool save(const QJsonObject &previous, LYError *error);
    void turnStatusItemOn();

    QYSettingsController &controller_;
    QYEngine &engine_;
    std::map<QString, HotKeys::HotKeyRef> hotkeyRefs_;
    std::optional<HotKeys::HandlerRef> eventHandler_;
    std::array<Row, 3> hotkeyRows_;
    QPointer<QYLabel> hotkeyStatus_;
    QString registrationErrors_;
};
