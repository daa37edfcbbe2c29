#include "appswitcher/LYKeyAssignment.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "input/LYPhysicalKeys.h"

#include <QSet>
#include <algorithm>

QJsonArray LYAssignKeys(const QJsonArray &entries, const QJsonObject &overrides) {
    QJsonArray result = entries;
    for (qsizetype start = 0; start < result.size(); start += LYAppBarPageSize) {
        const qsizetype end = std::min(start + LYAppBarPageSize, result.size());
        QSet<QString> used;
        for (qsizetype i = start; i < end; ++i) {
            QJsonObject entry = result[i].toObject();
            entry.remove("assignedKey");
            const QJsonValue fixed = overrides.value(entry.value("bundleID").toString());
            if (fixed.isString()) {
                entry["assignedKey"] = fixed;
                used.insert(fixed.toString());
            }
            result[i] = entry;
        }
        auto next = LYKeyOrder().begin();
        for (qsizetype i = start; i < end; ++i) {
            QJsonObject entry = result[i].toObject();
            if (entry.contains("assignedKey"))
                continue;
            next = std::find_if(next, LYKeyOrder().end(),
                                [&used](const QString &key) { return !used.contains(key); });
            entry["assignedKey"] = *next;
            used.insert(*next);
            result[i] = entry;
        }
    }
    return result;
}

QJsonArray LYPageEntries(const QJsonArray &candidates, qint64 page) {
    page = std::max<qint64>(page, 0);
    QJsonArray entries;
    if (page >= LYPageCount(candidates.size()))
        return entries;
    const qint64 first = page * LYAppBarPageSize;
    for (qint64 i = first; i < candidates.size() && i < first + LYAppBarPageSize; ++i)
        entries.append(candidates[i]);
    return entries;
}

qint64 LYPageCount(qsizetype count) {
    return (count + LYAppBarPageSize - 1) / LYAppBarPageSize;
}

QString LYKeyForEntry(const QJsonObject &entry, qsizetype index, int mode) {
    if (mode == LYModeCustom)
        return entry.value("key").toString();
    if (entry.contains("assignedKey"))
        return entry.value("assignedKey").toString();
    return index >= 0 && index < LYKeyOrder().size() ? LYKeyOrder().at(index) : QString();
}

std::optional<qsizetype> LYEntryIndexForKeyCode(const QJsonArray &pageEntries, quint16 keyCode, int mode) {
    const QString name = LYPhysicalKeys().value(keyCode);
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < pageEntries.size(); ++i)
        if (LYKeyForEntry(pageEntries[i].toObject(), i, mode) == name)
            return i;
    return std::nullopt;
}
