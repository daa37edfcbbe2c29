/*
 * Holds the key list and default actions of the mouse map and checks a stored map against that
 * list, so a key added to the list must also get a default.
 */
#include "preview/PreviewMouseMap.h"

#include "preview/PreviewActionName.h"

#include <algorithm>

const QStringList &PreviewMouseMapKeys() {
    // Built once and returned by reference, so the separate begin() and end() calls below belong
    // to the same list.
    static const QStringList keys = {"left", "right",      "middle",   "up",
                                     "down", "rightSwipe", "scrollUp", "scrollDown"};
    return keys;
}

QJsonObject PreviewMouseMapDefaults() {
    return QJsonObject{
        {"left", "previous"}, {"right", "none"},      {"middle", "none"},       {"up", "up"},
        {"down", "down"},     {"rightSwipe", "next"}, {"scrollUp", "previous"}, {"scrollDown", "next"}};
}

bool LYIsPreviewMouseMap(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject map = value.toObject();
    return std::all_of(PreviewMouseMapKeys().begin(), PreviewMouseMapKeys().end(),
                       [&](const QString &key) { return LYIsPreviewActionName(map.value(key)); });
}
