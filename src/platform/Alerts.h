#pragma once

#include <QString>
#include <QStringList>

class QWidget;

struct LYAlert {
    QString message{};
    QString detail{};
    QStringList buttons{}; // the first is the default button; at least one
    // Shown below the detail at its own size; the caller owns it and keeps it
    // alive while the alert runs.
    QWidget *accessoryView = nullptr;
    // The window the alert is attached to as a sheet; none for an application-modal alert.
    QWidget *sheetWindow = nullptr;
};

struct LYOpenPanel {
    QString message{};
    QString directory{};           // where the panel starts
    QStringList allowedSuffixes{}; // empty: any file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Application bundles are shown and chosen as files, each whole, not
    // opened as folders; the panel browses the applications the system has.
    bool applicationsAsFiles = false;
    // The window the panel is attached to as a sheet; none for an application-modal panel.
    QWidget *sheetWindow = nullptr;
};

struct LYSavePanel {
    QString message{};
    QString directory{};
    QString suggestedName{};
    QStringList allowedSuffixes{};
};

// Modal alerts and file panels. Every call runs on the main thread and
// returns only when the user has answered.
class Alerts {
  public:
    virtual ~Alerts() = default;

    // The index of the button chosen.
    virtual int runModal(const LYAlert &alert) = 0;
    // The chosen paths; empty when cancelled.
    virtual QStringList runOpenPanel(const LYOpenPanel &panel) = 0;
    // The chosen path; a null QString when cancelled.
    virtual QString runSavePanel(const LYSavePanel &panel) = 0;
    // The system's alert sound: a key that cannot be taken.
    virtual void beep() = 0;

    // An alert with a confirming and a cancelling button; true when confirmed.
    bool confirm(const QString &message, const QString &detail, const QString &confirmButton,
                 const QString &cancelButton);
};
