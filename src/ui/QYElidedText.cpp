#include "ui/QYElidedText.h"

#include <algorithm>
#include <cmath>

QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width) {
    // No character that shows is narrower than a pixel, so more characters
    // than the width has pixels never fit: the rest is cut unseen, and the
    // ellipsis after the cut says so when the part kept fits.
    const double room = width > 0 ? std::min(width, 1e7) : 0; // NaN too
    const qsizetype kept = qsizetype(std::ceil(room)) + 1;
    if (text.size() <= kept)
        return metrics.elidedText(text, Qt::ElideRight, width);
    const qsizetype cut = text.at(kept - 1).isHighSurrogate() ? kept - 1 : kept;
    return metrics.elidedText(text.left(cut) + QChar(0x2026), Qt::ElideRight, width);
}
