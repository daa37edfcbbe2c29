#pragma once

#include <QString>

// Text from a file, a key or a path set into a message: control characters
// and line separators are written as escapes (\n, \t, \r, \u0000), so a
// message stays one line and shows what is really there.
QString LYEchoedText(const QString &input);
