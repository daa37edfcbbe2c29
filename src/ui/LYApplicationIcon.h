#pragma once

#include <QJsonObject>
#include <QPixmap>

// A stand-in for an application's icon (96 points square): a rounded tile in
// a colour of its bundle identifier with the initial of its name, so that
// each entry is recognisable without the bundle's artwork.
QPixmap LYApplicationIcon(const QJsonObject &entry);
