#pragma once

#include "platform/SymbolicHotKeys.h"

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <functional>

// The simulated desktop's symbolic hot keys. They belong to the user's
// session, not to one process, and the guardian process must be able to give
// back what the program switched off; so they live in a file that every
// process of the program opens: a JSON object of hot-key numbers to Booleans,
// by default in the state folder (~/.local/state/岚页/simulated-desktop/
// symbolic-hotkeys.json, below a test's temporary home in tests). A number
// the file does not hold, or a file that cannot be read, is enabled, as the
// system's own shortcuts are. Every call reads the file afresh; a change
// rewrites it atomically under an exclusive lock on a lock file beside it,
// so two processes changing it at once lose nothing.
class SimSymbolicHotKeys : public SymbolicHotKeys {
  public:
    explicit SimSymbolicHotKeys(QString storePath = defaultStorePath());

    static QString defaultStorePath();

    bool available() override { return available_; }
    bool isEnabled(int hotKey) override;
    void setEnabled(int hotKey, bool enabled) override;

    // --- steering (this process only) ---
    void setAvailable(bool available) { available_ = available; }
    // Changes are ignored from now on, as when the system refuses them.
    void setRefusesChanges(bool refuses) { refusesChanges_ = refuses; }
    // Runs after each change this process made, on the caller's thread.
    std::function<void(int hotKey, bool enabled)> onSet;

    const QString &storePath() const { return storePath_; }

  private:
    QJsonObject readStore() const;

    QString storePath_;
    std::atomic<bool> available_ = true;
    std::atomic<bool> refusesChanges_ = false;
};
