#include "ui/QYElidedText.h"

#include "base/QYIsolatedName.h"
#include "base/QYShowableText.h"

namespace {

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

// Qt's own cut closes the isolates it leaves open; the first cut does too.
QString QYElidedText(const QFontMetricsF &metrics, const QString &text, double width) {
    if (text.size() <= QYShowableLength(width))
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString showable = QYShowableText(text, width);
    return metrics.elidedText(showable + closedIsolates(showable), Qt::ElideRight, width);
}

QString QYElidedName(const QFontMetricsF &metrics, const QString &name, double width) {
    return QYElidedText(metrics, QYIsolatedName(name, width), width);
}
