#pragma once

#include <QFontMetricsF>
#include <QString>

// The text cut at the tail with an ellipsis to fit width, as
// QFontMetricsF::elidedText cuts it, in time that does not grow with the
// text: of a title of a megabyte only the few hundred characters that could
// show are laid out (QYShowableText). An isolate the cut leaves open is
// closed after the ellipsis, so a name set in one (QYIsolatedName) keeps its
// ellipsis inside and the text after it stays clear of it.
QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width);

// A name from another program drawn in width: escaped and isolated
// (QYIsolatedName), cut short to the pixel with the ellipsis inside the
// isolate, in time that does not grow with the name.
QString QYElidedName(const QFontMetricsF &metrics, const QString &name, double width);
