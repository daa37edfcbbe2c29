#pragma once

#include "dockpreview/LYDockMedia.h"
#include "ui/QYCardPage.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class LYDockPreviewStore;
class QWidget;

// The Dock preview's page of the workspace window: seven cards of controls,
// each carrying the key path of the setting it edits as its object name
// ("delay", "mouse.left"). A change is written into a copy of the settings in
// force and handed to the store's save; after every save, made or refused, the
// page is rebuilt from the settings in force, so no control shows an unsaved
// value. The status menu's toggle takes the same road. Main thread only.
class LYDockPreviewPage : public QObject {
    Q_OBJECT
  public:
    // What the page needs of the Dock preview; an empty one does nothing or
    // answers no.
    struct Preview {
        // Closes a preview that is shown or opening: before the player sheet.
        std::function<void()> cancel;
        // isEnabled changed with a save (the page's checkbox or the status menu).
        std::function<void(bool enabled)> enabledChanged;
        // The preview's window catalog may take window thumbnails.
        std::function<bool()> previewPermissionGranted;
        // The media backend's request for the permission to script a player.
        std::function<void(const QString &bundleID, LYDockMedia::AutomationCompletion completion)>
            requestAutomation;
    };

    LYDockPreviewPage(LYDockPreviewStore &store, Preview preview);

    QWidget *embeddedViewForWindow(QWidget *window);
    void rebuildSettings();
    // The scroll view; null before the page is first asked for.
    QScrollArea *root() const { return cards_.root(); }
    // The control whose key path is path (null when none).
    QWidget *control(const QString &path) const { return cards_.control(path); }

    // Control actions.
    void changed(QObject *control);
    // The status menu's toggle: the checkbox's key path with the opposite state.
    void toggleEnabled();
    void removeExclusion(int index);
    void addExclusion();
    void authorizeMedia();

    bool isEnabled() const;
    void cancel();
    // The settings window while it is visible, for sheets; else null.
    QWidget *sheetWindow() const;

  private:
    void toggle(const QString &path, const QString &title, QWidget *card);
    void popup(const QString &path, const QString &title, const QStringList &titles, QWidget *card);

    void previewCard();
    void modeCard();
    void appearanceCard();
    void iconActionsCard();
    void panelActionsCard();
    void mediaCard();
    void exclusionsCard();

    void commit(const QJsonObject &settings);
    void mediaAnswered(bool granted, const std::optional<LYError> &error);

    LYDockPreviewStore &store_;
    Preview preview_;
    QPointer<QWidget> settingsWindow_;
    QYCardPage cards_{[this](QObject *control) { changed(control); }};
};
