#pragma once

#include <QJsonValue>
#include <QStringList>

// The action words of the window switcher's and the Dock preview's key and
// mouse bindings, in the order their settings pages offer them. Stores keep the
// word, never its position; each feature gives the words its own meaning.
const QStringList &PreviewActionNames();

// Whether value is a text equal to one of the words.
bool LYIsPreviewActionName(const QJsonValue &value);
