#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// The mouse map: eight inputs inside a preview panel (swipes, the right and
// middle buttons, the scroll wheel), each mapped to a PreviewActionName word.

// "left", "right", "middle", "up", "down", "rightSwipe", "scrollUp", "scrollDown".
const QStringList &PreviewMouseMapKeys();

// left previous, right none, middle none, up up, down down, rightSwipe next,
// scrollUp previous, scrollDown next.
QJsonObject PreviewMouseMapDefaults();

// An object in which each of the eight keys holds an action word; a missing
// key fails, other keys are ignored.
bool LYIsPreviewMouseMap(const QJsonValue &value);
