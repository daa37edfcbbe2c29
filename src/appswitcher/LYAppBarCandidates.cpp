/*
 * Fills the key tables of all pages in the constructor and answers lookups from them. An index
 * from indexForKeyCode is meant to go back into entry with the same page, as entry does not check
 * the upper bound itself.
 */
#include "appswitcher/LYAppBarCandidates.h"

#include "appswitcher/LYKeyAssignment.h"
#include "input/LYPhysicalKeys.h"

#include <algorithm>

LYAppBarCandidates::LYAppBarCandidates(const QJsonArray &entries, int mode) : entries_(entries) {
    pages_.resize(size_t(LYPageCount(entries.size())));
    for (size_t page = 0; page < pages_.size(); ++page) {
        PageKeys &keys = pages_[page];
        keys.fill(-1);
        const qsizetype first = qsizetype(page) * LYAppBarPageSize;
        // The last page may be short: of 45 entries, page 2 starts at 40 and holds min(20, 5) = 5.
        const qsizetype count = std::min(LYAppBarPageSize, entries.size() - first);
        for (qsizetype index = 0; index < count; ++index) {
            const QString key = LYKeyForEntry(entries[first + index].toObject(), index, mode);
            const std::optional<quint16> code = LYKeyCodeForName(key);
            // A place already filled is kept, so of two entries with the same key the first wins.
            if (code && *code < CodeLimit && keys[*code] < 0)
                keys[*code] = qint8(index);
        }
    }
}

std::optional<qsizetype> LYAppBarCandidates::indexForKeyCode(qint64 page, quint16 keyCode) const {
    page = std::max<qint64>(page, 0);
    if (page >= qint64(pages_.size()) || keyCode >= CodeLimit)
        return std::nullopt;
    const qint8 index = pages_[size_t(page)][keyCode];
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

QJsonObject LYAppBarCandidates::entry(qint64 page, qsizetype index) const {
    return entries_[std::max<qint64>(page, 0) * LYAppBarPageSize + index].toObject();
}
