#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

class LYSerialQueue;
class QYCaptureService;
class QYEngine;
class QYSavedLayoutsPage;

// Storing window positions from the interface: all applications' windows
// into the current configuration's layout, or one picked window into the
// selected layout after a 5-second countdown. Both confirm first, report
// failures in an alert and log their result. The capture runs on the work
// queue while the shell's busy flag is set; every answer and all interface
// state live on the main thread.
class QYWindowStoring {
  public:
    // What storing asks of and tells the shell. Empty questions answer NO
    // (ensurePermission and confirm included), empty notices do nothing.
    struct Hooks {
        std::function<bool()> busy;
        std::function<void(bool)> setBusy;
        std::function<bool()> sessionActive;
        std::function<bool()> editorVisible;
        std::function<void()> cancelSwitchingOverlays, freezeSettings, resumePendingDisplay,
            activateApplication;
        std::function<bool()> ensurePermission;
        std::function<void(const QString &title, const QString &detail)> message;
        std::function<bool(const QString &title, const QString &detail)> confirm;
        std::function<void(const QString &text)> log;
    };

    static constexpr int kCountdownSeconds = 5;

    QYWindowStoring(QYEngine &engine, QYCaptureService &capture, LYSerialQueue &workQueue,
                    QYSavedLayoutsPage &page, Hooks hooks);
    ~QYWindowStoring();

    bool pickingWindow() const { return pickingWindow_; }
    qint64 captureGeneration() const { return captureGeneration_; }

    void storeAll();
    // Starts a pick, or cancels the one counting down.
    void storeActiveWindow();
    // Ends a pick in any state and brings the page back.
    void finishWindowCapture();

  private:
    void startPick(const QString &targetID, const QString &targetName);
    void readPickedWindow(qint64 generation, const QString &targetID, const QString &targetName);
    void pickedWindowRead(const std::optional<QJsonObject> &window, const LYError &error,
                          const QString &targetID, const QString &targetName);
    // created: the save made the current configuration's layout.
    void storeAllFinished(int stored, const LYError &error, bool created);
    void pickStored(int result, const LYError &error, const QJsonObject &window, const QString &targetID,
                    const QString &targetName);
    // Runs work on the queue, then done on main unless this object is gone.
    void onQueue(std::function<std::function<void()>()> work);

    bool busy() const;
    void setBusy(bool busy);
    void log(const QString &text);
    void message(const QString &title, const QString &detail);

    QYEngine &engine_;
    QYCaptureService &capture_;
    LYSerialQueue &workQueue_;
    QYSavedLayoutsPage &page_;
    Hooks hooks_;
    bool pickingWindow_ = false;
    qint64 captureGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
