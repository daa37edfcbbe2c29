#pragma once

#include "platform/Workspace.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class LYSerialQueue;

// Opens, activates or hides the application the app bar or a direct shortcut
// chose. The frontmost application is hidden instead of opened when the hub
// says so and it still shows a window; that check reads Accessibility on
// "local.lanye.activation-window" within 0.15 s and its answer counts only
// while activationGeneration() has not moved.
//
// Main thread only, except the Accessibility reads on the queue, which touch
// no state of this object.
class LYApplicationActivation : public QObject {
  public:
    LYApplicationActivation();
    ~LYApplicationActivation() override;

    // What the hub knows; an absent question answers false.
    std::function<bool()> previewShown;
    std::function<bool()> sessionActive;
    std::function<bool()> secureInputActive;
    std::function<bool()> hideFrontmost;
    std::function<void()> onWillActivateApplication;
    std::function<void(const QString &text)> alert;

    // entry is an AppBarEntry ("bundleID", "path", "name"); directShortcut
    // requests go ahead while secure input is on.
    void activateEntry(const QJsonObject &entry, bool directShortcut);

    // Raised by every request; the hub raises it to drop a pending check.
    quint64 activationGeneration() const { return activationGeneration_; }
    void advanceGeneration() { ++activationGeneration_; }

    std::optional<LYRunningApplication> frontmostApplication();
    // The rows to judge app by: the on-screen window-server rows of all
    // processes, or for the program itself one row per own window that is
    // shown or minimized, not a panel, at level 0 and with a title bar.
    QVariantList visibleWindowRowsForApplication(const LYRunningApplication &app);
    // Calls completion on main with whether app still shows a window, or never
    // when the request went stale meanwhile.
    void confirmVisibleWindowForApplication(const LYRunningApplication &app,
                                            std::function<void(bool)> completion);
    void openApplicationAtURL(const QString &path, const QJsonObject &entry);

  private:
    bool ask(const std::function<bool()> &question) const { return question && question(); }
    QString applicationPath(const QJsonObject &entry);
    void decide(const QJsonObject &entry, const QString &path, qint32 frontmostPID, bool directShortcut,
                bool showsWindow);

    quint64 activationGeneration_ = 0;
    std::unique_ptr<LYSerialQueue> activationQueue_; // made on the first window check
};

// Whether one of rows is a visible ordinary window of pid: owned by it, layer
// 0, on screen, not transparent, larger than 1 x 1 with finite bounds.
bool LYHasVisibleApplicationWindow(qint32 pid, const QVariantList &rows);
