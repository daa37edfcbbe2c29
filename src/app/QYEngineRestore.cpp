/*
 * Forwards the restore operations to an engine it does not own, reading the displays anew for each
 * fingerprint and turning a restore's result into JSON.
 */
#include "app/QYEngineRestore.h"

#include "layouts/QYEngine.h"

QJsonObject QYEngineRestore::settings() {
    return engine_.settings();
}

QString QYEngineRestore::currentFingerprint() {
    return QYEngine::fingerprintForDisplays(QYEngine::currentDisplays());
}

std::optional<QJsonObject> QYEngineRestore::currentProfile() {
    return engine_.currentProfile(false);
}

QJsonObject QYEngineRestore::restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) {
    return engine_.restoreProfile(profile, pid, reason).object();
}
