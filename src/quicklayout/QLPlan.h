#pragma once

#include "base/LYError.h"
#include "quicklayout/QLGeometry.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// Every error of the quick layout has this domain and code 1.
inline const QString QLErrorDomain = QStringLiteral("local.lanye.quick-layout");

// Fails with the quick layout's domain and code 1.
inline bool QLFail(LYError *error, const QString &description) {
    return LYFail(error, QLErrorDomain, 1, description);
}

// The frame a window now at current should get for an action id, or for the
// custom region when one is given; previous is the window's remembered frame
// for "previous". On failure *target is current and *error says why. Pure.
bool QLPlan(const QString &action, const QList<QLScreenRecord> &screens,
            const std::optional<QJsonObject> &region, const std::optional<QRectF> &previous,
            const QRectF &current, QRectF *target, LYError *error);
