#pragma once

#include <QRectF>
#include <QString>
#include <QUrl>

// The Dock icon under the pointer: its application, the icon's frame and the
// display's bounds (global, origin at the top left of the main display, y
// down), the Dock edge on that display, and when it was seen. A plain value:
// copies are independent, and targets have no equality of their own.
struct LYDockTarget {
    QString bundleID;
    QString appName;
    QUrl applicationURL = QUrl::fromLocalFile(QStringLiteral("/"));
    qint32 pid = 0; // of its single running instance; 0 when none or several run
    QRectF frame;
    QRectF screenFrame;
    qint64 edge = 0;       // 0 bottom, 1 left, 2 right
    double observedAt = 0; // uptime
};
