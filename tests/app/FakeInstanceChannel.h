#pragma once

#include "platform/InstanceChannel.h"

// The instance channel inside one test: a second launch's post reaches the
// listener at once, as the host channel delivers it on main.
class FakeInstanceChannel : public InstanceChannel {
  public:
    bool listening = false;

    bool listen(QString *) override { return listening = true; }
    void stopListening() override { listening = false; }
    bool post(const QString &name) override {
        if (!listening || !onNotification)
            return false;
        onNotification(name);
        return true;
    }
};
