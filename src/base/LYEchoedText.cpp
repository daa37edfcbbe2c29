#include "base/LYEchoedText.h"

#include <algorithm>

namespace {

bool needsEscape(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString LYEchoedText(const QString &input) {
    if (std::none_of(input.begin(), input.end(), needsEscape))
        return input;
    QString out;
    out.reserve(input.size() + 8);
    for (const QChar c : input) {
        if (!needsEscape(c)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        }
    }
    return out;
}
