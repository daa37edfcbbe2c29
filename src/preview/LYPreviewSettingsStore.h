#pragma once

#include "base/LYStoreFile.h"

#include <QJsonObject>
#include <QString>
#include <functional>

class QWidget;

// The settings in force of the window switcher or the Dock preview, and the
// only way they change. The document is read once, at creation; a file that
// exists but cannot be read or validated keeps the defaults (so the feature is
// off) and blocks every save for the object's life, so its bytes stay as they
// are. Edits are made on a copy and handed to save(); nothing writes into
// config() in place. Main thread only.
class LYPreviewSettingsStore {
  public:
    struct Texts {
        QString alertTitle; // the feature's name
        QString saveFailed; // when a failed write gives no text of its own
    };

    LYPreviewSettingsStore(const QString &dataURL, qint64 maxBytes, LYStoreFile::Validator valid,
                           const QJsonObject &defaults, Texts texts);

    const QJsonObject &config() const { return config_; }
    const QString &dataURL() const { return file_.path(); }
    bool blocked() const { return file_.blocked(); }

    // Validates, writes and, once the file is replaced, makes document the
    // settings in force and calls onApply. A refusal or failure is shown
    // through the alert and leaves the settings and the file unchanged.
    bool save(const QJsonObject &document);

    // The feature's own work after a successful save.
    std::function<void()> onApply;
    // Called before an alert appears, so no interaction of the feature stays
    // open under it.
    std::function<void()> onWillAlert;
    // The feature's settings window while it is visible (the alert becomes its
    // sheet); none gives an application-modal alert.
    std::function<QWidget *()> alertWindow;

    // The feature's alert, also for its page: onWillAlert, then the text
    // under the feature's name, as a sheet on alertWindow or modal.
    void alert(const QString &text);

  private:
    LYStoreFile file_;
    QJsonObject config_;
    Texts texts_;
};
