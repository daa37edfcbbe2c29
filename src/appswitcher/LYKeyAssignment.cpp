/*
 * Hands out one key per app-bar entry, page by page, and looks up the key to show for an entry.
 * LYAssignKeys flattens the overrides into a hash, turns each entry into a pointer to its fixed
 * key or null, and lets LYAssignedKeys settle the keys before copying them back into the JSON.
 * Assigning, cutting out a page and counting pages share LYAppBarPageSize, so they agree on where
 * a page begins.
 */
#include "appswitcher/LYKeyAssignment.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "input/LYPhysicalKeys.h"

#include <QHash>
#include <algorithm>
#include <bitset>

namespace {

// Each key's position in LYKeyOrder.
const QHash<QString, int> &keyPositions() {
    // Built on the first call and kept, so later pages pay only for a hash lookup per fixed key.
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> made;
        for (int i = 0; i < LYKeyOrder().size(); ++i)
            made.insert(LYKeyOrder()[i], i);
        return made;
    }();
    return positions;
}

} // namespace

// Read once: a lookup in the JSON object per application costs more than the
// whole assignment.
QHash<QString, QString> LYFixedKeys(const QJsonObject &overrides) {
    QHash<QString, QString> fixed;
    fixed.reserve(overrides.size());
    for (auto entry = overrides.constBegin(); entry != overrides.constEnd(); ++entry)
        if (entry.value().isString())
            fixed.insert(entry.key(), entry.value().toString());
    return fixed;
}

QStringList LYAssignedKeys(const std::vector<const QString *> &fixed) {
    const qsizetype count = qsizetype(fixed.size());
    QStringList keys(count);
    // With 45 entries the pages are 0-19, 20-39 and 40-44. Each starts with nothing used, so a key
    // may recur on another page.
    for (qsizetype start = 0; start < count; start += LYAppBarPageSize) {
        const qsizetype end = std::min(start + LYAppBarPageSize, count);
        // The keys of LYKeyOrder used on this page, by position; a fixed key
        // outside that order takes none of them.
        std::bitset<64> used;
        // Fixed keys are claimed for the whole page first; otherwise a free entry could take a key
        // that is fixed further down. If the order began 1, 2, 3, a page of free, fixed "1", free
        // would get 2, 1, 3.
        for (qsizetype i = start; i < end; ++i) {
            if (!fixed[size_t(i)])
                continue;
            keys[i] = *fixed[size_t(i)];
            if (const auto position = keyPositions().constFind(keys[i]); position != keyPositions().cend())
                used.set(size_t(*position));
        }
        size_t next = 0;
        for (qsizetype i = start; i < end; ++i) {
            if (fixed[size_t(i)])
                continue;
            // Everything below next is already used, so the search only moves forward. At most 19
            // positions are taken before a free entry, so next stays at 19 or below.
            while (used.test(next))
                ++next;
            keys[i] = LYKeyOrder()[qsizetype(next)];
            used.set(next);
        }
    }
    return keys;
}

QJsonArray LYAssignKeys(const QJsonArray &entries, const QJsonObject &overrides) {
    static const QString bundleIDKey = QStringLiteral("bundleID"),
                         assignedKey = QStringLiteral("assignedKey");
    const QHash<QString, QString> fixedKeys = LYFixedKeys(overrides);
    // These pointers lead into fixedKeys, which must stay alive and unchanged until LYAssignedKeys
    // returns.
    std::vector<const QString *> fixed;
    fixed.reserve(size_t(entries.size()));
    for (const QJsonValue &entry : entries) {
        const auto key = fixedKeys.constFind(entry.toObject().value(bundleIDKey).toString());
        fixed.push_back(key == fixedKeys.cend() ? nullptr : &*key);
    }
    const QStringList keys = LYAssignedKeys(fixed);
    QJsonArray result = entries;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // toObject gives a copy, so the changed entry has to be written back.
        QJsonObject entry = result[i].toObject();
        entry.insert(assignedKey, keys[i]);
        result[i] = entry;
    }
    return result;
}

QJsonArray LYPageEntries(const QJsonArray &candidates, qint64 page) {
    page = std::max<qint64>(page, 0);
    QJsonArray entries;
    // Checked before the multiplication, so a huge page number yields an empty result instead of
    // overflowing.
    if (page >= LYPageCount(candidates.size()))
        return entries;
    const qint64 first = page * LYAppBarPageSize;
    for (qint64 i = first; i < candidates.size() && i < first + LYAppBarPageSize; ++i)
        entries.append(candidates[i]);
    return entries;
}

qint64 LYPageCount(qsizetype count) {
    // Rounds up: 0 entries need 0 pages, 20 need 1, and 21 need (21 + 19) / 20 = 2.
    return (count + LYAppBarPageSize - 1) / LYAppBarPageSize;
}

QString LYKeyForEntry(const QJsonObject &entry, qsizetype index, int mode) {
    if (mode == LYModeCustom)
        return entry.value("key").toString();
    // The presence of the field decides, not its content: an empty assigned key is returned as it
    // is.
    if (entry.contains("assignedKey"))
        return entry.value("assignedKey").toString();
    return index >= 0 && index < LYKeyOrder().size() ? LYKeyOrder().at(index) : QString();
}
