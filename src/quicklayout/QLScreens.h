#pragma once

#include "quicklayout/QLGeometry.h"

#include <QList>

// The screens now, in the system's screen order, converted to the quick
// layout's top-left coordinates. Main thread only (the toolkit's screen list);
// workers get the result as a value.
QList<QLScreenRecord> QLScreens();
