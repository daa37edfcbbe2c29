#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

// The program's icon: the status item's mark in white on a rounded tile,
// `pixels` square. The sidebar draws it in the accent colour; the windows and
// the installed icon use kTile.
inline const QColor QYAppIconTile(0, 122, 255);

QImage QYAppIconImage(int pixels, const QColor &tile = QYAppIconTile);

// The icon at the sizes a desktop asks for, for the application's windows.
QIcon QYAppIcon();
