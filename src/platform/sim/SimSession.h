#pragma once

#include "platform/Session.h"

// The simulated login session: this process's user at the console, logged in
// and unlocked, unless a test says otherwise. Changes here post no notice; the
// workspace's sleep, wake and session notices are separate, so a test can lock
// the screen without telling anyone. Any thread reads it; steering is not
// synchronised, so steer only while no other thread reads (the manual dispatch
// engine runs everything on the test's thread).
class SimSession : public Session {
  public:
    static constexpr quint32 DefaultUserID = 501;

    std::optional<QVariantMap> currentDictionary() override;
    quint32 effectiveUserID() override { return DefaultUserID; }
    quint32 realUserID() override { return realUserID_; }
    bool secureEventInputEnabled() override { return secureInput_; }
    bool reduceMotion() override { return reduceMotion_; }

    // --- steering ---
    void lockScreen() {
        locked_ = true;
        ++changes_;
    }
    void unlockScreen() {
        locked_ = false;
        lockAt_.reset();
        ++changes_;
    }
    // The screen locks once this uptime has come (seen by the next read), so
    // a test can lock it in the middle of work that waits on a queue.
    void lockScreenAt(double uptime) { lockAt_ = uptime; }
    // Fast user switching: another user's session owns the console.
    void switchToOtherUser() { onConsole_ = false; }
    void returnToConsole() { onConsole_ = true; }
    void setLoginDone(bool done) { loginDone_ = done; }
    // The session's dictionary names this user id.
    void setUserID(quint32 userID) { userID_ = userID; }
    // The process was started by another user than the one it runs as.
    void setRealUserID(quint32 userID) { realUserID_ = userID; }
    void setReadable(bool readable) { readable_ = readable; }
    void setSecureInput(bool on) { secureInput_ = on; }
    // Posts nothing; SimDesktop::setReduceMotion also posts the notice.
    void setReduceMotion(bool on) { reduceMotion_ = on; }

    // Counts the locks and unlocks.
    quint64 changeCount() const { return changes_; }

  private:
    bool readable_ = true;
    bool onConsole_ = true;
    bool locked_ = false;
    std::optional<double> lockAt_;
    bool loginDone_ = true;
    quint32 userID_ = DefaultUserID;
    quint32 realUserID_ = DefaultUserID;
    bool secureInput_ = false;
    bool reduceMotion_ = false;
    quint64 changes_ = 0;
};
