#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QYEngine;
class QYRuleEditor;

// The user's edits of the layouts store from the workspace window: rename,
// delete, export and import of layouts, a layout's display arrangement,
// deleting rules and the rule editor. Each change is made in memory, written
// with the engine's save(), and put back exactly as it was when the write
// fails; the page is refreshed afterwards. Main thread only.
class QYProfileManager : public QObject {
    Q_OBJECT
  public:
    // What the manager asks of the page and the shell. Questions left empty
    // answer NO (busy) or nothing (no selection); commands left empty do
    // nothing.
    struct Hooks {
        // A save, restore or active-window pick runs.
        std::function<bool()> busy;
        // The selected layout's place in the store's list.
        std::function<std::optional<qsizetype>()> selectedProfileIndex;
        // The rule table's selected rows, which are positions in the
        // selected layout's "windows".
        std::function<QList<int>()> selectedRuleRows;
        std::function<void()> clearRuleSelection;
        std::function<void()> refresh;
        std::function<void()> cancelSwitchingOverlays;
        std::function<void(const QString &title, const QString &detail)> message;
        std::function<bool(const QString &title, const QString &detail)> confirm;
        std::function<void(const QString &text)> log;
        // Applies the layout's saved display arrangement.
        std::function<bool(const QJsonObject &profile, LYError *error)> activateDisplayProfile;
        // The display-change restore passes (false: not after a wake).
        std::function<void(bool afterWake)> scheduleDisplayRestore;
        // Automatic display restores wait while the editor is open.
        std::function<void()> resumePendingDisplay;
        // After an import: the current displays' fingerprint becomes the
        // last one seen, so the import is no display change.
        std::function<void()> adoptCurrentFingerprint;
        // After an import: the imported layout hot keys are registered.
        std::function<void()> reloadHotkeys;
        // The window the editor is a sheet of.
        std::function<QWidget *()> window;
    };

    QYProfileManager(QYEngine &engine, Hooks hooks);
    ~QYProfileManager() override;

    void renameProfile();
    void deleteProfile();
    void exportBackup();
    void importBackup();
    void activateProfile();
    void deleteRecord();
    void editRecord();
    void saveWindowEditor();
    void cancelEditor();

    // The open rule editor, or null.
    QYRuleEditor *editor() const;
    bool editorVisible() const;

  private:
    bool busy() const;
    std::optional<qsizetype> selectedProfileIndex() const;
    void message(const QString &title, const QString &detail) const;
    bool confirm(const QString &title, const QString &detail) const;
    void log(const QString &text) const;
    void refresh() const;
    void cancelSwitchingOverlays() const;
    QJsonObject profileAt(qsizetype index) const;
    void setProfileAt(qsizetype index, const QJsonObject &profile);

    QYEngine &engine_;
    Hooks hooks_;
    QPointer<QYRuleEditor> editor_;
    // The rule being edited: its layout's and its own place in the store.
    qsizetype editingProfile_ = -1;
    qsizetype editingRecord_ = -1;
};
