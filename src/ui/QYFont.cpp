#include "ui/QYFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <optional>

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

// The weight of family's upright face that a request for weight gets: the
// nearest it has. Nothing when the family has none, or two are equally near
// and either may be chosen. Main thread only, as resolvedFamily.
std::optional<int> faceWeight(const QString &family, int weight) {
    static QHash<QString, QList<int>> weights;
    auto found = weights.constFind(family);
    if (found == weights.cend()) {
        QList<int> upright;
        for (const QString &style : QFontDatabase::styles(family))
            if (!QFontDatabase::italic(family, style))
                upright << QFontDatabase::weight(family, style);
        found = weights.insert(family, upright);
    }
    std::optional<int> nearest;
    bool tie = false;
    for (const int face : *found) {
        const int distance = qAbs(face - weight);
        if (!nearest || distance < qAbs(*nearest - weight)) {
            nearest = face;
            tie = false;
        } else if (distance == qAbs(*nearest - weight) && face != *nearest) {
            tie = true;
        }
    }
    return tie ? std::nullopt : nearest;
}

// A weight between regular and semibold that no family has a face for
// renders with the regular faces (no bold is synthesised that light), pixel
// for pixel. Asked as regular it shares the regular text's font engines
// instead of loading its own: each costs a fontconfig match and its glyphs
// are hinted again, the largest part of drawing the window at launch.
QFont::Weight sharedWeight(const QStringList &families, QFont::Weight weight) {
    if (weight <= QFont::Normal || weight >= QFont::DemiBold)
        return weight;
    for (const QString &family : families) {
        const std::optional<int> face = faceWeight(family, weight);
        if (!face || face != faceWeight(family, QFont::Normal))
            return weight;
    }
    return QFont::Normal;
}

QFont sized(const QFont &base, double pointSize, QFont::Weight weight) {
    QFont font = QYWithNamedFamilies(base);
    // Points here are device-independent pixels, not 1/72 inch.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(sharedWeight(font.families(), weight));
    return font;
}

} // namespace

QFont QYWithNamedFamilies(const QFont &font) {
    // The family is often a fontconfig alias ("Sans Serif", "monospace") that
    // a family list would skip; name the family it resolves to instead.
    QStringList families{resolvedFamily(font)};
    const QString chinese = QYChineseFamily();
    if (!chinese.isEmpty() && !families.contains(chinese))
        families << chinese;
    QFont named = font;
    named.setFamilies(families);
    return named;
}

QString QYChineseFamily() {
    return QFontDatabase::families(QFontDatabase::SimplifiedChinese).value(0);
}

QFont QYSystemFont(double pointSize, QFont::Weight weight) {
    return sized(QApplication::font(), pointSize, weight);
}

QFont QYMonospacedFont(double pointSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize, weight);
}
