#pragma once

#include "platform/sim/SimWorldState.h"

#include <QByteArray>
#include <QString>

// The state dump: the world's state written to a file as JSON whenever it
// changes (the README gives the format), replaced atomically, so that a check
// from outside always reads one whole state. A write that fails is reported
// on the standard error, once until a write succeeds again.
class SimStateDump {
  public:
    explicit SimStateDump(QString path) : path_(std::move(path)) {}

    // Writes the state unless it is the one last written.
    void write(const SimWorldState &state);

  private:
    QString path_;
    QByteArray written_;
    bool failing_ = false;
};
