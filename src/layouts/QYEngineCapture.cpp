/*
 * Passes the interface's capture calls on to the engine and holds the last picked window between
 * focusedWindow and storeWindow, which must follow it with the same window id.
 */
#include "layouts/QYEngineCapture.h"

#include "layouts/QYEngine.h"
#include "layouts/QYLayoutsDocument.h"

QJsonArray QYEngineCapture::currentDisplays() {
    return QYEngine::currentDisplays();
}

std::optional<QJsonObject> QYEngineCapture::currentProfile() {
    return engine_.currentProfile(false);
}

int QYEngineCapture::storeAllWindows(LYError *error) {
    return engine_.storeAllWindows(error);
}

std::optional<QJsonObject> QYEngineCapture::focusedWindow(LYError *error) {
    picked_ = engine_.focusedWindow(error);
    if (!picked_)
        return std::nullopt;
    return picked_->object();
}

int QYEngineCapture::storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) {
    // Only the window this service read can be stored: its record is the one
    // the user was shown.
    if (!picked_ || window.value(QStringLiteral("id")).toString() != picked_->id) {
        LYFail(error, QYErrorDomain, 86, QStringLiteral("只能保存应用的普通窗口。"));
        return -1;
    }
    // Taking the record out before storing makes a pick good for one attempt: after a failed store
    // the window has to be picked again.
    const LiveWindowRecord record = *picked_;
    picked_.reset();
    return engine_.storeWindow(record, profileID, error);
}
