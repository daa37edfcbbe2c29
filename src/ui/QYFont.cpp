#include "ui/QYFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace {

QFont sized(const QFont &base, double pointSize, QFont::Weight weight) {
    QFont font = base;
    // The base family is often a fontconfig alias ("monospace") that a family
    // list would skip; name the family it resolves to instead.
    QStringList families{QFontInfo(base).family()};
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
