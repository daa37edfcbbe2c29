/*
 * Builds the fixed choice lists of the hot-key controls and converts a region between its record,
 * its rect and the texts of the geometry fields. The two lists are built on first use and then
 * shared, and callers address them by index, so their order matters. QLGeometryTexts and
 * QLReadGeometry are counterparts: one subtracts the corner of the usable area, the other adds it
 * back and then checks the result.
 */
#include "quicklayout/QLRegionDraft.h"

#include "base/LYNumberText.h"
#include "input/LYKeyNames.h"
#include "input/LYPhysicalKeys.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"
#include "quicklayout/QLPlan.h"

namespace {

// The editor fills its pop-up from this list in order and maps the selected index back to an
// entry, so an entry's position is its identity there. The first entry has no key code and stands
// for no hot key.
QList<QLKeyChoice> makeKeyChoices() {
    QList<QLKeyChoice> choices{{QStringLiteral("不设置"), std::nullopt},
                               {QStringLiteral("←"), 123},
                               {QStringLiteral("→"), 124},
                               {QStringLiteral("↑"), 126},
                               {QStringLiteral("↓"), 125},
                               {QStringLiteral("空格"), 49},
                               {QStringLiteral("回车"), 36},
                               {QStringLiteral("Home"), 115},
                               {QStringLiteral("End"), 119},
                               {QStringLiteral("Page Up"), 116},
                               {QStringLiteral("Page Down"), 121},
                               {QStringLiteral("Delete"), 51}};
    for (const QString &range : {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("0123456789")})
        for (const QChar key : range)
            choices.append({QString(key), LYKeyCodeForKey(QString(key))});
    // The codes do not follow the key numbers, so the position gives the name: index 0 is F1 with
    // 122, index 2 is F3 with 99.
    const quint32 functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i)
        choices.append({QStringLiteral("F%1").arg(i + 1), functionKeys[i]});
    return choices;
}

} // namespace

const QList<QLKeyChoice> &QLKeyChoices() {
    static const QList<QLKeyChoice> choices = makeKeyChoices();
    return choices;
}

const std::array<QLModifierChoice, 4> &QLModifierChoices() {
    static const std::array<QLModifierChoice, 4> choices = [] {
        std::array<QLModifierChoice, 4> made{{{{}, LYCarbonControlKey},
                                              {{}, LYCarbonOptionKey},
                                              {{}, LYCarbonShiftKey},
                                              {{}, LYCarbonCommandKey}}};
        // Titles are derived from the masks, so a check box cannot be labelled with a modifier
        // other than the one it sets.
        for (QLModifierChoice &choice : made)
            choice.title = LYModifierTitle(LYEventFlagsForCarbonModifiers(choice.mask));
        return made;
    }();
    return choices;
}

QString QLRequiredModifiers() {
    return LYModifierAlternatives({LYEventFlagCommand, LYEventFlagControl, LYEventFlagOption});
}

QJsonObject QLSampledRegion(const QString &id, int number, const QLSample &sample,
                            const QLScreenRecord &screen) {
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("窗口模式 %1").arg(number)},
                       {"scope", "active"},
                       {"bundleID", sample.bundleID},
                       {"appName", sample.appName},
                       {"title", sample.title},
                       {"displayID", screen.id},
                       {"rect", QLRect(sample.frame)},
                       {"screen", QLRect(screen.rect)},
                       {"placement", "original"},
                       {"scale", false}};
}

// On an area whose left edge is at 1440, a rect at x 1500 gives the text "60". Fractions of a
// point are dropped from the texts, so reading them back yields whole points.
std::array<QString, 4> QLGeometryTexts(const QRectF &rect, const QRectF &screen) {
    return {LYFormatFixed(rect.x() - screen.x(), 0), LYFormatFixed(rect.y() - screen.y(), 0),
            LYFormatFixed(rect.width(), 0), LYFormatFixed(rect.height(), 0)};
}

bool QLReadGeometry(const std::array<QString, 4> &texts, const QRectF &screen, QRectF *rect, LYError *error) {
    std::array<double, 4> values{};
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::optional<double> value = LYParseDouble(texts[i].trimmed());
        if (!value)
            return QLFail(error, QStringLiteral("位置与尺寸请输入有效数字。"));
        values[i] = *value;
    }
    // The typed position is relative to the area, while the stored rect is global, hence the added
    // corner.
    const QRectF read(screen.x() + values[0], screen.y() + values[1], values[2], values[3]);
    // The right and bottom of a QRectF are the position plus the size, so a 1000 wide rect at
    // offset 0 still fits a 1000 wide area.
    const bool inside = read.left() >= screen.left() && read.top() >= screen.top() &&
                        read.right() <= screen.right() && read.bottom() <= screen.bottom();
    if (!QLValidRect(QLRect(read)) || !inside)
        return QLFail(error, QStringLiteral("请将区域放在模板显示器可用范围内，宽度至少 80、高度至少 60。"));
    // Written only after every check has passed, so a failed read leaves the caller's rect alone;
    // a null rect just validates.
    if (rect)
        *rect = read;
    return true;
}
