#pragma once

#include "platform/InputEvent.h"

// Events as a test types them into the simulated desktop.
InputEvent SimKeyDown(quint16 keyCode, quint64 flags = 0, bool autorepeat = false);
InputEvent SimKeyUp(quint16 keyCode, quint64 flags = 0);
InputEvent SimFlagsChanged(quint64 flags);
InputEvent SimMouse(quint32 type, QPointF location = {}, qint64 button = -1);
InputEvent SimScroll(double deltaY);
