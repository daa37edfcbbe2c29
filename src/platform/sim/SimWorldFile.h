#pragma once

#include "platform/sim/SimWorld.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The world file: a JSON description of a simulated desktop (the README
// gives the format). A file with any fault is refused whole, with a message
// naming its line, the place and what is wrong, so that nothing starts on a
// half-read world.
class SimWorldFile {
  public:
    static std::optional<SimWorld> read(const QByteArray &bytes, const QString &path, QString *message);
    static std::optional<SimWorld> load(const QString &path, QString *message);
    // The world the program ships and starts without a world file: a few
    // applications with several windows on two Spaces of two displays, a
    // Dock and a playing music application.
    static SimWorld demo();
};
