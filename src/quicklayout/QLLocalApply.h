#pragma once

#include "quicklayout/QLGeometry.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QWidget;

// What applying an action to one of the program's own windows did.
struct QLLocalOutcome {
    QString status; // the line for the run log
    // The window changed by more than 3 points; its frame before.
    std::optional<QRectF> movedFrom;
};

// Applies an action (or a region) to one of the program's own windows,
// directly through its frame: an ordinary titled window, never a panel, kept
// within its minimum and maximum sizes and inside the usable area of the
// display it lands on (screens is not empty). previous is its remembered
// frame; title names the action in the success line. Main thread only (it
// aborts elsewhere).
QLLocalOutcome QLApplyLocalAction(const QString &id, const std::optional<QJsonObject> &region,
                                  const QList<QLScreenRecord> &screens, QWidget *window,
                                  const std::optional<QRectF> &previous, const QString &title);
