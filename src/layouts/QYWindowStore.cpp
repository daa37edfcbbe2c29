/*
 * Writes captured windows into the engine's profiles as rules and saves them. storeWindow merges
 * one window into a chosen profile, while storeAllWindows replaces the whole rule list of the
 * current display configuration's profile. Both edit the array through the reference from
 * engine_.profiles(), then call engine_.save, and put back a copy taken beforehand when the save
 * fails.
 */
#include "layouts/QYWindowStore.h"

#include "layouts/QYDisplayConfiguration.h"
#include "layouts/QYEngine.h"
#include "layouts/QYLayoutsDocument.h"
#include "layouts/QYWindowCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// Applies to positions and sizes alike; the limit itself is still accepted.
constexpr double coordinateLimit = 1000000;

// The store operations answer -1 with the error.
int failed(LYError *error, int code, const QString &text) {
    QYFail(error, code, text);
    return -1;
}

bool isStorable(const LiveWindowRecord &record) {
    return record.role == QLatin1String("AXWindow") && !record.bundleID.isEmpty() &&
           (record.subrole.isEmpty() || record.subrole == QLatin1String("AXStandardWindow"));
}

bool withinLimit(double value) {
    return std::isfinite(value) && std::abs(value) <= coordinateLimit;
}

// Values are compared with their JSON type, so a numeric id does not match a text id. The answer
// is -1 when no profile matches.
qsizetype indexOfProfile(const QJsonArray &profiles, const QJsonValue &id) {
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const QJsonValue &profile) {
        return profile.toObject().value("id") == id;
    });
    return found == profiles.end() ? -1 : qsizetype(found - profiles.begin());
}

// Objects taken from a QJsonArray are copies, so the changed profile has to be put back. The index
// must be valid.
void setRules(QJsonArray &profiles, qsizetype index, const QJsonArray &rules) {
    QJsonObject profile = profiles.at(index).toObject();
    profile.insert("windows", rules);
    profiles.replace(index, profile);
}

} // namespace

int QYWindowStore::storeWindow(const LiveWindowRecord &record, const QString &profileID, LYError *error) {
    if (engine_.loadBlocked())
        return failed(error, 11, engine_.loadWarning());
    QJsonArray &profiles = engine_.profiles();
    const qsizetype index = indexOfProfile(profiles, profileID);
    if (index < 0)
        return failed(error, 84, "目标布局已不存在，请重新选择已有布局。");
    const QJsonObject profile = profiles.at(index).toObject();
    const QString fingerprint =
        QYDisplayConfiguration::fingerprint(QYDisplayConfiguration::currentDisplays());
    // An empty fingerprint is refused on its own; otherwise it would match a profile that stores
    // empty text.
    if (fingerprint.isEmpty() || profile.value("fingerprint") != fingerprint)
        return failed(error, 85,
                      "所选布局与当前显示器配置不同，未修改任何记录。请连接对应显示器或选择当前配置的布局。");
    if (!isStorable(record))
        return failed(error, 86, "只能保存应用的普通窗口。");
    const double frame[] = {record.x, record.y, record.width, record.height};
    if (!std::all_of(std::begin(frame), std::end(frame), withinLimit))
        return failed(error, 87, "窗口位置或大小无效，未修改记录。");
    // The limit check lets zero and negative numbers through, because positions may have them, so
    // sizes need this second test.
    if (record.width <= 0 || record.height <= 0)
        return failed(error, 87, "窗口大小无效。");

    const QJsonArray previous = profile.value("windows").toArray();
    // Must look at the rules from before the merge, since afterwards the application has a rule in
    // either case.
    const bool known = std::any_of(previous.begin(), previous.end(), [&](const QJsonValue &rule) {
        return rule.toObject().value("bundleID") == record.bundleID;
    });
    setRules(profiles, index, QYEngine::mergedWindows({record.object()}, previous));
    if (!engine_.save(error)) {
        setRules(profiles, index, previous);
        return -1;
    }
    return known ? 0 : 1;
}

int QYWindowStore::storeAllWindows(LYError *error) {
    if (!QYWindowCapture::windowAccessGranted())
        return failed(error, 10, "请先在系统设置的辅助功能中授权岚页。");
    if (engine_.loadBlocked())
        return failed(error, 11, engine_.loadWarning());
    // The copy covers the whole array, not just the rules: currentProfile(true) below may add a
    // profile, and a failed save has to remove that too.
    const QJsonArray previous = engine_.profiles();
    const QList<LiveWindowRecord> windows = engine_.liveWindowsForPID(0);
    // Tested before the profile is made, so an empty capture leaves no new profile behind.
    if (windows.isEmpty())
        return failed(error, 12, "没有可保存的窗口；全屏、无几何信息或排除的应用会被跳过。");
    const std::optional<QJsonObject> profile = engine_.currentProfile(true);
    if (!profile)
        return failed(error, 13, "无法读取当前显示配置。");

    QJsonArray records;
    for (const LiveWindowRecord &window : windows)
        records.append(window.object());
    const QJsonArray rules = QYEngine::applicationRecords(records);
    QJsonArray &profiles = engine_.profiles();
    // The index is looked up only now, because the profile may have just been added.
    setRules(profiles, indexOfProfile(profiles, profile->value("id")), rules);
    if (!engine_.save(error)) {
        profiles = previous;
        return -1;
    }
    return int(rules.size());
}
