#pragma once

#include <QString>

// LYEchoedUtf8 for the interface's texts: control, line-separator and
// bidirectional formatting characters written as escapes (\n, \t, \r,
// \u202E), so a message stays one line, reads in its own order and shows
// what is really there.
QString LYEchoedText(const QString &input);
