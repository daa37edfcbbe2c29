/*
 * Writes and reads numbers the same way whatever the process locale is.
 */
#include "base/LYNumberText.h"

#include <QLocale>
#include <cmath>

QString LYFormatFixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString LYFormatDouble(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> LYParseDouble(const QString &text) {
    // QLocale forgives surrounding blanks; a stored number text never has them.
    if (text != text.trimmed())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The C locale also reads "inf" and "nan" with ok set, so finiteness needs its own test.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
