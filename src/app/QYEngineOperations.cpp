/*
 * Adapts the layouts engine to the restore and capture interfaces, with windows, profiles and
 * restore results crossing as JSON so that callers need no engine types. Most methods only
 * forward; the conversions are the real work. focusedWindow hands out a record as an object, and
 * storeWindow rebuilds a record from such an object, so a field that storing needs has to survive
 * both directions.
 */
#include "app/QYEngineOperations.h"

#include "layouts/LiveWindowRecord.h"
#include "layouts/QYEngine.h"

namespace {

// The picked window comes back from the interface as the object it was shown
// as; storing needs its keys, not its Accessibility element.
LiveWindowRecord recordFromObject(const QJsonObject &window) {
    LiveWindowRecord record;
    // A missing key or one of the wrong type reads as empty text, 0 or false, so an incomplete
    // object raises no error at this point.
    const auto text = [&window](const char *key) { return window.value(QLatin1String(key)).toString(); };
    const auto number = [&window](const char *key) { return window.value(QLatin1String(key)).toDouble(); };
    record.id = text("id");
    record.bundleID = text("bundleID");
    record.appName = text("appName");
    // toInt gives 0 when the pid is absent or not a whole number.
    record.pid = window.value(QLatin1String("pid")).toInt();
    record.title = text("title");
    record.document = text("document");
    record.role = text("role");
    record.subrole = text("subrole");
    record.identifier = text("identifier");
    record.x = number("x");
    record.y = number("y");
    record.width = number("width");
    record.height = number("height");
    record.displayID = text("displayID");
    record.pattern = text("pattern");
    record.exclusive = window.value(QLatin1String("exclusive")).toBool();
    return record;
}

} // namespace

QJsonObject QYEngineOperations::settings() {
    return engine_.settings();
}

QString QYEngineOperations::currentFingerprint() {
    // Computed from the displays present at the call and not cached here, so the answer can change
    // once a display is connected or removed.
    return QYEngine::fingerprintForDisplays(QYEngine::currentDisplays());
}

std::optional<QJsonObject> QYEngineOperations::currentProfile() {
    return engine_.currentProfile(false);
}

QJsonObject QYEngineOperations::restoreProfile(const QJsonObject &profile, qint32 pid,
                                               const QString &reason) {
    return engine_.restoreProfile(profile, pid, reason).object();
}

QJsonArray QYEngineOperations::currentDisplays() {
    return QYEngine::currentDisplays();
}

int QYEngineOperations::storeAllWindows(LYError *error) {
    return engine_.storeAllWindows(error);
}

std::optional<QJsonObject> QYEngineOperations::focusedWindow(LYError *error) {
    const std::optional<LiveWindowRecord> record = engine_.focusedWindow(error);
    // No record becomes nullopt; the caller's error pointer has already gone to the engine.
    return record ? std::optional(record->object()) : std::nullopt;
}

int QYEngineOperations::storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) {
    return engine_.storeWindow(recordFromObject(window), profileID, error);
}
