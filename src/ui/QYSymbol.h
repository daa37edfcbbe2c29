#pragma once

#include "ui/QYColor.h"

#include <QFont>
#include <QIcon>

class QPainter;
class QRectF;
class QString;

// Our own small icon set, drawn with simple strokes and fills, standing in for
// the platform's named system symbols. Names are the symbol names the pages
// use ("trash", "gearshape", ...).
bool QYHasSymbol(const QString &name);

// Draws the symbol into the square centred in `rect`; a heavier weight draws
// thicker strokes. Unknown names draw nothing.
void QYDrawSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color,
                  QFont::Weight weight = QFont::Normal);

// An icon of the symbol at any size, its tint resolved against the
// application palette each time it is drawn (so it follows light and dark).
// A null icon for an unknown or empty name.
QIcon QYSymbolIcon(const QString &name, const QYColor &tint = QYColorRole::ControlText,
                   QFont::Weight weight = QFont::Normal);
