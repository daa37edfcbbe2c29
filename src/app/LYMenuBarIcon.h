#pragma once

#include <QImage>

// The status item's template image: 20 × 18 points, black on transparent (its
// alpha is what counts), drawn at the device pixel ratio given.
QImage LYMenuBarIcon(double devicePixelRatio = 1);
