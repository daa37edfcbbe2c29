#include "ui/QYFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

QFont sized(QFont font, double pointSize, QFont::Weight weight, bool fixedPitch) {
    QStringList families{font.family()};
    const QString chinese = QYChineseFamily(fixedPitch);
    if (!chinese.isEmpty() && chinese != font.family())
        families << chinese;
    font.setFamilies(families);
    // Points here are device-independent pixels, not 1/72 inch.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(weight);
    return font;
}

} // namespace

QString QYChineseFamily(bool fixedPitch) {
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family) == fixedPitch)
            return family;
    }
    return families.value(0);
}

QFont QYSystemFont(double pointSize, QFont::Weight weight) {
    return sized(QApplication::font(), pointSize, weight, false);
}

QFont QYMonospacedFont(double pointSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize, weight, true);
}
