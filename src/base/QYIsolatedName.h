#pragma once

#include <QString>

// A name from another program (an application's, a window's, a track's or
// an artist's, a bundle's path) as it is drawn among other text: its control,
// line-separator and bidirectional formatting characters written as the run
// log writes them (LYEchoedText: \n, \u001B, \u202E), so that it stays on one
// line and shows what it holds, and the whole set in a first-strong isolate
// (U+2068 ... U+2069), so that a name written right to left reads in its own
// direction without reordering the text around it. Text in any script and
// emoji stay as they are; no name is no text. Cut short with QYElidedText,
// the ellipsis stays inside the isolate.
QString QYIsolatedName(const QString &name);
// The same for a name drawn in width at most: cut first to what could show
// there, so that a name of a megabyte costs no more than one that fits.
QString QYIsolatedName(const QString &name, double width);

// The same name as the whole text of an item the user picks from a list or a
// pop-up: escaped alike, but with nothing beside it to keep it from, it needs
// no isolate, and typing its first letters finds it (type-ahead matches an
// item's text from its start, where an isolate would stand).
QString QYShownName(const QString &name);
