#pragma once

#include <QString>
#include <optional>

// Locale-free number texts: a German process locale must not turn "1512.000"
// into "1512,000". Never use the printf family after Qt has set the locale.

// "%.<decimals>f" in the C locale.
QString LYFormatFixed(double value, int decimals);

// Shortest text that reads back to exactly the same double (for documents).
QString LYFormatDouble(double value);

// Parses a whole text as a decimal number in the C locale; nullopt when the
// text is not exactly one finite number.
std::optional<double> LYParseDouble(const QString &text);
