#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRectF;
class QTabWidget;
class QWidget;
class QYEngine;
class QYLayoutHotkeys;
class QYLabel;
class QYSurface;

// The general settings of the window layouts (automatic restore and its
// delay, restore on launch, the status item, launch at login, excluded
// applications, the Accessibility permission) and their pages inside the
// workspace window. Every edit replaces one top-level value of the engine's
// settings and is written at once; a failed write puts the previous settings
// back. Main thread only.
class QYSettingsController : public QObject {
    Q_OBJECT
  public:
    QYSettingsController(QYEngine &engine, std::function<void(const QString &action)> onAction,
                         std::function<void()> onChange);
    ~QYSettingsController() override;

    // The settings pages for the workspace window, with `additionalView` (when
    // given) as a first tab "应用切换"; the caller owns the result. Called
    // once. From then on alerts are sheets on `window` while it is visible.
    QWidget *embeddedViewForWindow(QWidget *window, QWidget *additionalView);

    // An alert titled "岚页" with the text ("操作未完成。" for none).
    void alert(const std::optional<QString> &text);
    // Writes the settings now in the engine; on failure puts `previous` back
    // and shows why.
    bool persistWithPrevious(const QJsonObject &previous);

    // Actions of the controls.
    void settingCheckbox(QCheckBox *sender);
    void saveDelay();
    void saveExclusions();
    void addRunningApplication(QPushButton *sender);
    void chooseRunningApplication(QAction *item);
    void refreshPermission();
    void openAccessibility();
    void toggleLogin();
    void refreshLoginStatus();

    // The controls, once the pages are built.
    QTabWidget *tabs() const;
    QCheckBox *checkbox(const QString &identifier) const;
    QCheckBox *launchCheckbox() const;
    QYLabel *launchStatus() const;
    QLineEdit *delayField() const;
    QPlainTextEdit *excludedEditor() const;
    QYLabel *exclusionHint() const;
    QYLabel *permissionStatus() const;

    // Unregisters the layout hot keys and registers the saved ones again
    // (after layouts were imported).
    void reloadHotkeys();
    QYLayoutHotkeys &hotkeys() { return *hotkeys_; }

    // Runs a layout hot key's action: "restoreAll", "storeAll" or "menu".
    std::function<void(const QString &action)> onAction;
    // After every successful write.
    std::function<void()> onChange;
    // Whether another feature uses a combination (virtual key code, Carbon
    // modifiers); the text says which.
    std::function<std::optional<QString>(quint32 keyCode, quint32 modifiers)> shortcutConflict;

  private:
    void buildWindow();
    QWidget *settingsPage(const QString &identifier, const QString &title, const QString &detail);
    QYSurface *settingsCard(const QRectF &frame, QWidget *page, const QString &title);
    QYLabel *label(const QString &text, const QRectF &frame, QWidget *parent);
    QPushButton *button(const QString &title, const QRectF &frame, void (QYSettingsController::*action)(),
                        QWidget *parent);
    QCheckBox *checkboxIn(const QString &title, const QRectF &frame, QWidget *parent);
    void buildGeneralPage();
    void buildExclusionsPage();
    void buildAccessPage();
    bool flag(const QString &key) const;
    QString delayText() const;
    QStringList editorLines() const;

    QYEngine &engine_;
    QPointer<QWidget> window_;
    QPointer<QTabWidget> tabs_;
    QPointer<QCheckBox> showStatusCheckbox_;
    QPointer<QCheckBox> launchCheckbox_;
    QPointer<QYLabel> launchStatus_;
    QPointer<QLineEdit> delayField_;
    QPointer<QPlainTextEdit> excludedEditor_;
    QPointer<QYLabel> exclusionHint_;
    QPointer<QYLabel> permissionStatus_;
    // Last: it reaches back into the controls while it is made.
    std::unique_ptr<QYLayoutHotkeys> hotkeys_;
};
