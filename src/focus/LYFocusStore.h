#pragma once

#include "base/LYError.h"
#include "base/LYStoreFile.h"

#include <QJsonObject>
#include <QString>
#include <functional>

class QWidget;

// The focus dimmer's settings in force and the only way they change. Loaded
// once, at creation: a valid file is taken in its normal form and not
// rewritten; a missing file is created from the defaults with HazeOver's
// appearance taken over when it has one; a file that exists but is not a
// readable regular file of at most 262,144 bytes holding a valid document (a
// FIFO, a folder and another user's file are unreadable, also behind a link),
// or a first write that fails,
// blocks the store for the object's life: the defaults stay in force, the
// dimmer stays paused with loadWarning() and the file keeps its bytes.
// Main thread only.
class LYFocusStore {
  public:
    // The data folder's "focus.json".
    LYFocusStore();
    explicit LYFocusStore(const QString &dataURL);

    const QJsonObject &configuration() const { return configuration_; }
    // A copy for the settings page to edit and commit.
    QJsonObject configurationSnapshot() const { return configuration_; }
    const QString &dataURL() const { return file_.path(); }
    bool loadBlocked() const { return file_.blocked(); }
    // Why the store is blocked; null when it is not.
    const QString &loadWarning() const { return loadWarning_; }
    bool isEnabled() const { return configuration_.value("enabled").toBool() && !loadBlocked(); }

    // Writes settings and, once they are on disk, puts their normal form in
    // force and calls onCommitted with whether the dimmer was enabled before.
    // On failure nothing changes and *error says why.
    bool commit(const QJsonObject &settings, LYError *error);
    // Commits a copy of the settings with "enabled" set.
    bool setEnabled(bool enabled, LYError *error);
    // Turns the dimmer on or off; a failure is shown through alert().
    void toggle();
    // Takes HazeOver's appearance over the settings in force and commits them.
    bool importHazeOver(LYError *error);

    // An alert "专注遮罩" with text, or "操作未完成。" when there is none.
    void alert(const QString &text);

    // The dimmer's own work after a commit, in its order: advance the
    // generation, start or stop the window-server events, sync the page, carry
    // on running hand-offs and fades when re-enabled, withdraw the panels when
    // now disabled, tick, call onChange.
    std::function<void(bool wasEnabled)> onCommitted;
    // The settings page's host window while it is visible and has no sheet
    // (the alert becomes its sheet); none gives a modal alert.
    std::function<QWidget *()> alertWindow;

  private:
    void createFile();

    LYStoreFile file_;
    QJsonObject configuration_;
    QString loadWarning_;
};
