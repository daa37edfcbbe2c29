#pragma once

#include <QString>

// The most characters of a text that could show in width: no character that
// shows is narrower than a pixel, so more characters than the width has
// pixels never fit.
qsizetype QYShowableLength(double width);

// The start of text that could show in width, a character never split, and
// an ellipsis for the rest: the first cut of a long name before it is
// escaped, isolated (QYIsolatedName(name, width)) and elided to the pixel
// (QYElidedText), so that the work stays with what could show.
QString QYShowableText(const QString &text, double width);
