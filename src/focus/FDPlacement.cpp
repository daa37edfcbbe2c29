/*
 * Judges from a front-to-back window stack where a dim panel stands relative to its anchor. Both
 * checks turn ids into row indexes and compare those, a smaller index being further in front. A
 * panel or anchor that is not in the stack makes either check false.
 */
#include "focus/FDPlacement.h"

namespace {

qsizetype lastIndex(const FDWindowStack &rows, quint32 id, std::optional<qint32> pid = std::nullopt) {
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (rows[i].id == id && (!pid || rows[i].pid == *pid))
            return i;
    return -1;
}

} // namespace

bool FDPlacementValidScope(const FDWindowStack &rows, quint32 panel, const FDPlanEntry &entry,
                           const QSet<quint32> &ownPanels, bool strict, const QRectF &screen) {
    // Shade entries keep anchorID 0, so they never pass here.
    if (panel == 0 || entry.anchorID == 0)
        return false;
    const qsizetype a = lastIndex(rows, entry.anchorID);
    const qsizetype p = lastIndex(rows, panel);
    // A missing panel has p = -1, which a >= p also rejects.
    if (a < 0 || a >= p)
        return false;
    if (rows[a].pid != entry.anchorPID || rows[a].layer != entry.level || rows[p].layer != entry.level)
        return false;
    // With the anchor at row 2 and the panel at row 5, rows 3 and 4 are examined.
    for (qsizetype i = a + 1; i < p; ++i) {
        const FDWindowRow &row = rows[i];
        if (ownPanels.contains(row.id) || row.layer != entry.level || row.alpha <= 0.01)
            continue;
        if (strict || FDOverlaps(row.rect, screen))
            return false;
    }
    return true;
}

bool FDPanelAboveAnchor(const FDWindowStack &rows, quint32 panel, const FDPlanEntry &entry) {
    const qsizetype p = lastIndex(rows, panel);
    const qsizetype a = lastIndex(rows, entry.anchorID, entry.anchorPID);
    return p >= 0 && a >= 0 && p < a;
}
