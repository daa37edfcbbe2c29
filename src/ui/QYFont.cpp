#include "ui/QYFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

namespace {

// The family base resolves to. Resolving matches fonts through fontconfig,
// the largest part of building a page, so each base is resolved once: the
// program adds no fonts while it runs. Main thread only, as all widgets.
QString resolvedFamily(const QFont &base) {
    static QHash<QFont, QString> resolved;
    auto found = resolved.constFind(base);
    if (found == resolved.cend())
        found = resolved.insert(base, QFontInfo(base).family());
    return *found;
}

QFont sized(const QFont &base, double pointSize, QFont::Weight weight) {
    QFont font = base;
    // The base family is often a fontconfig alias ("monospace") that a family
    // list would skip; name the family it resolves to instead.
    QStringList families{resolvedFamily(base)};
    const QString chinese = QYChineseFamily();
    if (!chinese.isEmpty() && !families.contains(chinese))
        families << chinese;
    font.setFamilies(families);
    // Points here are device-independent pixels, not 1/72 inch.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(weight);
    return font;
}

} // namespace

QString QYChineseFamily() {
    return QFontDatabase::families(QFontDatabase::SimplifiedChinese).value(0);
}

QFont QYSystemFont(double pointSize, QFont::Weight weight) {
    return sized(QApplication::font(), pointSize, weight);
}

QFont QYMonospacedFont(double pointSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize, weight);
}
