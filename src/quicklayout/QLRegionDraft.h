#pragma once

#include "base/LYError.h"
#include "quicklayout/QLGeometry.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

// The values the region editor works with: the key and modifier choices, the
// record of a newly sampled region, and the geometry typed into the editor.
// Pure functions; main thread by use.

// One entry of the key pop-up; "不设置" has no key code and clears the hot key.
struct QLKeyChoice {
    QString title;
    std::optional<quint32> keyCode;
};
// In menu order: "不设置", the arrows and editing keys, A to Z, 0 to 9, F1 to F12.
const QList<QLKeyChoice> &QLKeyChoices();

// The modifier check boxes, left to right, with their Carbon masks, each titled
// with the key that gives it here.
struct QLModifierChoice {
    QString title;
    quint32 mask;
};
const std::array<QLModifierChoice, 4> &QLModifierChoices();
// The modifiers of which a hot key needs one, named for the hint and the
// refusal: "⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）".
QString QLRequiredModifiers();

// The window a region is sampled from.
struct QLSample {
    QString bundleID, appName, title;
    QRectF frame; // top-left global coordinates
};

// The record of a region sampled from a window on a display: a new id, the
// name "窗口模式 <number>", scope "active", placement "original", no scaling.
QJsonObject QLSampledRegion(const QString &id, int number, const QLSample &sample,
                            const QLScreenRecord &screen);

// The four texts of the editor's geometry fields for a rect on a usable area:
// left and top from the area's corner, width and height, in whole points.
std::array<QString, 4> QLGeometryTexts(const QRectF &rect, const QRectF &screen);

// The four texts (left, top, width, height) as a region rect on the usable
// area: each a whole finite decimal number once trimmed ("位置与尺寸请输入有效
// 数字。"), and the rect a valid region rect inside the area, edges touching
// allowed ("请将区域放在模板显示器可用范围内，宽度至少 80、高度至少 60。").
bool QLReadGeometry(const std::array<QString, 4> &texts, const QRectF &screen, QRectF *rect, LYError *error);
