#pragma once

#include <QFontMetricsF>
#include <QString>

// The text cut at the tail with an ellipsis to fit width, as
// QFontMetricsF::elidedText cuts it, in time that does not grow with the
// text: of a title of a megabyte only the few hundred characters that could
// show are laid out.
QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width);
