#pragma once

#include "ui/QYCardPage.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LYWindowSwitcherStore;
class QWidget;

// The window switcher's page of the workspace window: seven cards of
// controls, each carrying its settings path as its object name. A change is
// written into a copy of the settings in force and handed to the store's
// save; a successful save rebuilds the whole page from the settings now in
// force, so the page never shows an unsaved value. Main thread only.
class LYWindowSwitcherPage : public QObject {
    Q_OBJECT
  public:
    // What the page needs of the switcher's session; an empty one does
    // nothing or answers no.
    struct Session {
        // Ends any interaction of the switcher (the panel, a recording).
        std::function<void()> cancel;
        // Opens the switcher on the windows of every application.
        std::function<void()> showAll;
        // The picker catalog may take window thumbnails.
        std::function<bool()> previewPermissionGranted;
        // A recording starts (the path) or ends (empty): the switcher's key
        // handling takes the next key, its hot keys stand aside meanwhile.
        std::function<void(const QString &path)> recordPathChanged;
        // Another feature's use of a combination (Carbon modifiers).
        std::function<std::optional<QString>(quint32 keyCode, quint32 modifiers)> shortcutConflict;
    };

    static inline const QString kRecordingTitle = QStringLiteral("请按快捷键（Esc 取消）");
    static inline const QString kPrivacyURL =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");

    LYWindowSwitcherPage(LYWindowSwitcherStore &store, Session session);

    QWidget *embeddedViewForWindow(QWidget *window);
    void rebuildSettings();
    // The scroll view; null before the page is first asked for.
    QScrollArea *root() const { return cards_.root(); }
    // The control whose path is path (null when none).
    QWidget *control(const QString &path) const;

    // Control actions.
    void changed(QObject *sender);
    void record(const QString &path);
    void permission();
    void removeRule(int index);
    void addRule();
    void showAll();
    // The status menu's toggle: the checkbox's path with the opposite state.
    void toggleEnabled();
    void alert(const QString &text);

    // The switcher's cancel and its key handling end a recording through here.
    void endRecording();
    const QString &recordPath() const { return recordPath_; }
    // The session's cancel, then the end of any recording: before every alert.
    void cancel();
    // The settings window while it is visible, for sheets; else null.
    QWidget *sheetWindow() const;
    bool isEnabled() const;

  private:
    void toggle(const QString &path, const QString &title, QWidget *card);
    void popup(const QString &path, const QString &title, const QStringList &values, QWidget *card);
    void slider(const QString &path, const QString &title, int from, int to, QWidget *card);
    void recorder(const QString &path, const QString &title, QWidget *card);
    void colorWell(const QString &path, const QString &title, QWidget *card);

    void switcherCard();
    void appearanceCard();
    void triggerCard(const QString &scope);
    void bindingsCard();
    void mouseCard();
    void rulesCard();

    bool enableRefused(const QJsonObject &settings);
    bool commit(const QJsonObject &settings);

    LYWindowSwitcherStore &store_;
    Session session_;
    QPointer<QWidget> settingsWindow_;
    QYCardPage cards_{[this](QObject *control) { changed(control); }};
    QString recordPath_;
};
