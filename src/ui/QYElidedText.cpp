#include "ui/QYElidedText.h"

#include <algorithm>
#include <cmath>

namespace {

// No character that shows is narrower than a pixel, so more characters than
// the width has pixels never fit.
qsizetype mostThatShows(double width) {
    const double room = width > 0 ? std::min(width, 1e7) : 0; // NaN too
    return qsizetype(std::ceil(room)) + 1;
}

// A directional isolate closed for each that text opens and leaves open.
QString closedIsolates(const QString &text) {
    qsizetype open = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068)
            ++open;
        else if (c.unicode() == 0x2069 && open > 0)
            --open;
    }
    return QString(open, QChar(0x2069));
}

} // namespace

// The rest is cut unseen, and the ellipsis after the cut says so when the part
// kept fits.
QString QYShowableText(const QString &text, double width) {
    const qsizetype kept = mostThatShows(width);
    if (text.size() <= kept)
        return text;
    return text.left(text.at(kept - 1).isHighSurrogate() ? kept - 1 : kept) + QChar(0x2026);
}

// Qt's own cut closes the isolates it leaves open; the first cut does too.
QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width) {
    if (text.size() <= mostThatShows(width))
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString showable = QYShowableText(text, width);
    return metrics.elidedText(showable + closedIsolates(showable), Qt::ElideRight, width);
}
