#pragma once

class QWidget;

// Whether one of the program's own windows counts as a window of its own for
// the window features: it exists, is not a panel, sits at the normal level 0,
// has a title bar and does not ignore window cycling. Status overlays,
// floating panels and the preview panels never count. Main thread only.
bool LYIsSwitchableLocalWindow(const QWidget *window);
