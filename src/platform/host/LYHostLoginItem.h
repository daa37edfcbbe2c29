#pragma once

#include "platform/LoginItem.h"

#include <QString>

// The login item as an XDG autostart entry: "<name>.desktop" in the autostart
// folder of the user's configuration home, starting the program. Its status
// is read back from that file each time, so a change made in the desktop's
// session settings shows.
class LYHostLoginItem : public LoginItem {
  public:
    // program: the absolute path of the executable to start.
    LYHostLoginItem(QString program, QString name);

    LYLoginItemStatus status() override;
    bool registerItem(LYError *error) override;
    bool unregisterItem(LYError *error) override;

    // $XDG_CONFIG_HOME/autostart/<name>.desktop, following the environment now.
    QString entryPath() const;

  private:
    QString program_;
    QString name_;
};
