#include "base/QYShowableText.h"

#include <algorithm>
#include <cmath>

qsizetype QYShowableLength(double width) {
    const double room = width > 0 ? std::min(width, 1e7) : 0; // NaN too
    return qsizetype(std::ceil(room)) + 1;
}

// The rest is cut unseen, and the ellipsis after the cut says so when the part
// kept fits.
QString QYShowableText(const QString &text, double width) {
    const qsizetype kept = QYShowableLength(width);
    if (text.size() <= kept)
        return text;
    return text.left(text.at(kept - 1).isHighSurrogate() ? kept - 1 : kept) + QChar(0x2026);
}
