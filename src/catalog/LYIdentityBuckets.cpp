/*
 * Makes the keys window records are filed under, finds a record again by its element, and merges a
 * scan's records with the remembered ones. The lookup uses the hash to reach one bucket and
 * equality to decide, since different elements may share a hash. The merge takes fresh records
 * first, so they win over old ones of the same process and key and have first claim on the limit.
 */
#include "catalog/LYIdentityBuckets.h"

#include "base/LYNumberText.h"

QString LYIdentityBucketKey(qint32 pid, const LYAXElement &element) {
    return QString::number(pid) + QLatin1Char(':') + QString::number(quint64(element.hash()));
}

QString LYLocalWindowKey(qint32 pid, double launchTime, quint32 windowNumber) {
    // Process 7 launched at 1.5 with window 3 gives "local:7:1.500000:3".
    return QStringLiteral("local:%1:%2:%3")
        .arg(QString::number(pid), LYFormatFixed(launchTime, 6), QString::number(windowNumber));
}

std::optional<QString> LYRememberedKey(const LYIdentityBuckets &buckets, qint32 pid,
                                       const LYAXElement &element) {
    const auto bucket = buckets.find(LYIdentityBucketKey(pid, element));
    if (bucket == buckets.end())
        return std::nullopt;
    for (const LYWindowItemRef &record : bucket->second)
        if (record->axElement == element)
            return record->key;
    return std::nullopt;
}

LYIdentityBuckets LYMergeIdentityBuckets(const LYIdentityBuckets &old, const LYIdentityBuckets &fresh,
                                         const QSet<qint32> &processed, const QSet<qint32> &running,
                                         bool full) {
    LYIdentityBuckets merged;
    QSet<std::pair<qint32, QString>> taken; // process and key
    int count = 0;
    const auto take = [&](const LYIdentityBuckets &source, bool remembered) {
        for (const auto &[bucketKey, records] : source) {
            for (const LYWindowItemRef &record : records) {
                if (!running.contains(record->pid) || (remembered && processed.contains(record->pid)))
                    continue;
                const std::pair<qint32, QString> identity{record->pid, record->key};
                if (taken.contains(identity))
                    continue;
                // Ends this pass only; when fresh records fill the limit, the pass over old ones
                // stops at the first it would add.
                if (count == LYIdentityLimit)
                    return;
                taken.insert(identity);
                merged[bucketKey].append(record);
                ++count;
            }
        }
    };
    take(fresh, false);
    if (!full)
        take(old, true);
    return merged;
}
