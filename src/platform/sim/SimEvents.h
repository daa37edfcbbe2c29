#pragma once

#include "platform/InputEvent.h"

#include <QString>
#include <QStringList>

// Events as a test types them into the simulated desktop.
InputEvent SimKeyDown(quint16 keyCode, quint64 flags = 0, bool autorepeat = false);
InputEvent SimKeyUp(quint16 keyCode, quint64 flags = 0);
InputEvent SimFlagsChanged(quint64 flags);
InputEvent SimMouse(quint32 type, QPointF location = {}, qint64 button = -1);
InputEvent SimScroll(double deltaY);

// The modifiers by the names files use for them: "command", "option",
// "control" and "shift". A name it does not know gives 0.
quint64 SimModifierFlag(const QString &name);
QStringList SimModifierNames(quint64 flags); // in that order
