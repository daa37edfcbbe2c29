#pragma once

#include "base/LYError.h"

// What the system says about the program as a login item, numbered as the
// system's service status is.
enum class LYLoginItemStatus {
    NotRegistered = 0,
    Enabled = 1,
    RequiresApproval = 2, // registered, but the user turned it off in the session's settings
    NotFound = 3,         // an entry exists but does not start this program
};

// Starting the program when the user logs in. Main thread only; every call
// answers at once.
class LoginItem {
  public:
    virtual ~LoginItem() = default;

    // Read afresh on every call: the user may change it outside the program.
    virtual LYLoginItemStatus status() = 0;
    // False with *error (its description the system's reason, possibly empty)
    // when the entry could not be made or removed.
    virtual bool registerItem(LYError *error) = 0;
    virtual bool unregisterItem(LYError *error) = 0;
};
