/*
 * Reads another program's appearance settings and merges them into a settings object. FDImported
 * checks every value that is present before it copies the first, so a refusal leaves no half-made
 * import, and base itself isn't changed.
 */
#include "focus/FDImported.h"

#include "base/QLNumber.h"
#include "focus/FDSettings.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <algorithm>

namespace {

// Both bounds are allowed. The type test comes first, so text or a Boolean that merely converts to
// a number isn't judged by its converted value alone.
bool numberIn(const QVariant &value, double lowest, double highest) {
    return QLNumber(value) && value.toDouble() >= lowest && value.toDouble() <= highest;
}

bool absentOr(const QVariantMap &values, const QString &key, bool (*valid)(const QVariant &)) {
    return !values.contains(key) || valid(values.value(key));
}

} // namespace

QVariantMap FDHazeOverValues(QString *unreadable) {
    return LYPlatform().preferences().copyValues(LYHazeOverDomain, LYHazeOverKeys, unreadable);
}

std::optional<QJsonObject> FDImported(const QVariantMap &values, const QJsonObject &base, LYError *error,
                                      const QString &unreadable) {
    const auto refuse = [&](int code, const QString &text) {
        LYFail(error, LYFocusErrorDomain, code, text);
        return std::nullopt;
    };
    // Tested before the plain empty case, or the reason for the failed read would be lost. When
    // some values did arrive, unreadable is ignored.
    if (values.isEmpty() && !unreadable.isEmpty())
        return refuse(4, unreadable + QStringLiteral("。未导入 HazeOver 外观设置。"));
    if (values.isEmpty())
        return refuse(4, QStringLiteral("未找到可导入的 HazeOver 外观设置。"));
    if (!absentOr(values, "Intensity", [](const QVariant &v) { return numberIn(v, 0, 100); }))
        return refuse(5, QStringLiteral("HazeOver 调暗强度无效，未导入。"));
    if (!absentOr(values, "Animation", [](const QVariant &v) { return numberIn(v, 0, 5); }))
        return refuse(5, QStringLiteral("HazeOver 动画时长超出来源支持的 0–5 秒，未导入。"));
    // Strict on the type: a stored number 1 is refused, not read as true.
    const auto boolean = [](const QVariant &v) { return v.typeId() == QMetaType::Bool; };
    if (!absentOr(values, "IndependentScreens", boolean) || !absentOr(values, "MultiFocus", boolean))
        return refuse(5, QStringLiteral("HazeOver 窗口或多屏设置无效，未导入。"));

    // Starting from base means an absent key keeps its present setting.
    QJsonObject imported = base;
    // Percent to fraction with a ceiling: 45 becomes 0.45, while 95 is valid but becomes 0.9.
    if (values.contains("Intensity"))
        imported["intensity"] = std::min(values.value("Intensity").toDouble() / 100, 0.9);
    if (values.contains("Animation"))
        imported["animation"] = std::min(values.value("Animation").toDouble(), 1.0);
    for (const auto &[source, key] :
         {std::pair{"IndependentScreens", "independentScreens"}, {"MultiFocus", "multiFocus"}})
        if (values.contains(source))
            imported[key] = values.value(source).toBool();
    return imported;
}
