#pragma once

#include "platform/LoginItem.h"

#include <QString>
#include <optional>

// The login item of the simulated desktop, kept in memory. Tests set the
// status the system reports (approval pending, entry not found) and make
// registering and unregistering fail.
class SimLoginItem : public LoginItem {
  public:
    LYLoginItemStatus status() override { return status_; }
    bool registerItem(LYError *error) override;
    bool unregisterItem(LYError *error) override;

    void setStatus(LYLoginItemStatus status) { status_ = status; }
    // Every later change fails with this reason (an empty one: no reason);
    // nullopt lets changes succeed again.
    void setFailure(std::optional<QString> reason) { failure_ = std::move(reason); }
    int changeCalls() const { return changeCalls_; }

  private:
    bool change(LYLoginItemStatus status, LYError *error);

    LYLoginItemStatus status_ = LYLoginItemStatus::NotRegistered;
    std::optional<QString> failure_;
    int changeCalls_ = 0;
};
