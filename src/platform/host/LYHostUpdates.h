#pragma once

#include "platform/Updates.h"

// On Linux the package manager installs and updates the program, so there is
// no update framework: every updater refuses to start with an error that
// says so. Nothing is ever downloaded or run.
class LYHostUpdates : public Updates {
  public:
    std::unique_ptr<LYUpdater> createUpdater(LYUpdaterDelegate &delegate) override;
};
