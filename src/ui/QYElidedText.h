#pragma once

#include <QFontMetricsF>
#include <QString>

// The text cut at the tail with an ellipsis to fit width, as
// QFontMetricsF::elidedText cuts it, in time that does not grow with the
// text: of a title of a megabyte only the few hundred characters that could
// show are laid out. An isolate the cut leaves open is closed after the
// ellipsis, so a name set in one (QYIsolatedName) keeps its ellipsis inside
// and the text after it stays clear of it.
QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width);

// The start of text that could show in width, a character never split, and
// an ellipsis for the rest: the cut QYElidedText makes first, for a long name
// that is escaped and isolated before it is elided, so that the work stays
// with what could show (QYIsolatedName(title, width)).
QString QYShowableText(const QString &text, double width);
