/*
 * Keeps one list of action words, built on the first call and shared by reference, which the check
 * searches case-sensitively.
 */
#include "preview/PreviewActionName.h"

const QStringList &PreviewActionNames() {
    static const QStringList names = {"none",    "focus",   "close",    "minimize", "maximize", "fullscreen",
                                      "quitApp", "hideApp", "previous", "next",     "up",       "down"};
    return names;
}

bool LYIsPreviewActionName(const QJsonValue &value) {
    return value.isString() && PreviewActionNames().contains(value.toString());
}
