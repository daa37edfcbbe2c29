/*
 * Decides which windows each screen context keeps bright and where its dim panel belongs.
 * FDPlanForScreens() narrows the stack to a context's rows, picks a candidate from the focus or
 * the context's lead, and turns it into an underlay entry, or asks for a shade. The membership
 * tests beneath it prefer a context's window list to geometry. Nothing is kept between calls, so a
 * plan follows from its arguments alone.
 */
#include "focus/FDPlan.h"

#include <QJsonArray>
#include <algorithm>

namespace {

constexpr double kOverlap = 0.5;
constexpr double kSmallestLead = 40;
constexpr int kShadeLevel = 3;

const FDWindowRow *rowWithID(const FDWindowStack &rows, quint32 id) {
    auto it = std::find_if(rows.begin(), rows.end(), [id](const FDWindowRow &row) { return row.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

const FDWindowRow *firstLead(const FDWindowStack &rows, const FDScreenContext &context) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&context](const FDWindowRow &row) { return FDLeadInContext(row, context); });
    return it == rows.end() ? nullptr : &*it;
}

// The context's own lead: its remembered one while still eligible, else the
// front-most eligible row.
const FDWindowRow *ownLead(const FDWindowStack &rows, const FDScreenContext &context) {
    // The remembered window wins even when another eligible row lies in front of it, so restacking
    // alone does not change the lead.
    if (context.preferredWindowID)
        if (const FDWindowRow *preferred = rowWithID(rows, *context.preferredWindowID);
            preferred && FDLeadInContext(*preferred, context))
            return preferred;
    return firstLead(rows, context);
}

QSet<QString> excludedApplications(const QJsonObject &configuration) {
    QSet<QString> excluded;
    for (const QJsonValue &bundleID : configuration.value("excludedApplications").toArray())
        excluded.insert(bundleID.toString());
    return excluded;
}

FDPlanEntry underlay(const FDScreenContext &context, const FDWindowRow &candidate, const FDWindowStack &rows,
                     bool multi) {
    FDPlanEntry entry{.screenID = context.id, .kind = FDPlanKind::Underlay, .highlightedIDs = {candidate.id}};
    const FDWindowRow *anchor = &candidate;
    // Only a normal-level candidate can start a run; at another level it stays the sole anchor.
    if (multi && candidate.layer == 0) {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&candidate](const FDWindowRow &row) { return row.id == candidate.id; });
        // Ineligible rows are skipped, while the first eligible row of another process ends the
        // run. Rows A1, A2, B, A3 with candidate A1 highlight A1 and A2, and A2 becomes the
        // anchor, so the panel lies behind both. A candidate absent from rows stays alone.
        for (it = it == rows.end() ? it : std::next(it); it != rows.end(); ++it) {
            if (!FDLeadInContext(*it, context))
                continue;
            if (it->pid != candidate.pid)
                break;
            entry.highlightedIDs.append(it->id);
            anchor = &*it;
        }
    }
    entry.anchorID = anchor->id;
    entry.anchorPID = anchor->pid;
    entry.level = anchor->layer;
    return entry;
}

} // namespace

// Disjoint frames give a negative extent and fail too. Spans 0 to 100 and 99.6 to 200 share 0.4,
// which is not above kOverlap.
bool FDOverlaps(const QRectF &a, const QRectF &b) {
    const double width = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double height = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return width > kOverlap && height > kOverlap;
}

FDWindowStack FDContextWindows(const FDWindowStack &windows, const FDScreenContext &context) {
    if (!context.windowIDs)
        return windows;
    FDWindowStack rows;
    rows.reserve(std::min(windows.size(), context.windowIDs->order().size()));
    if (context.current()) {
        for (const FDWindowRow &row : windows)
            if (context.windowIDs->contains(row.id))
                rows.append(row);
        return rows;
    }
    QHash<quint32, const FDWindowRow *> byID;
    byID.reserve(windows.size());
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        byID.insert(it->id, &*it); // the front-most row of an id wins
    // Ids without a row in windows are dropped: a list of 7, 3, 9 with rows for 3 and 7 yields 7,
    // then 3.
    for (quint32 id : context.windowIDs->order())
        if (const FDWindowRow *row = byID.value(id))
            rows.append(*row);
    return rows;
}

bool FDFocusInContext(const std::optional<FDWindowRow> &focus, const FDScreenContext &context) {
    if (!focus || !context.current())
        return false;
    if (context.windowIDs && !context.windowIDs->contains(focus->id))
        return false;
    // A Space's context takes the focus without a geometry test, even if the window's frame misses
    // context.cg.
    if (context.spaceID)
        return true;
    return FDOverlaps(focus->rect, context.cg);
}

bool FDLeadInContext(const FDWindowRow &row, const FDScreenContext &context) {
    if (row.layer != 0 || row.rect.width() < kSmallestLead || row.rect.height() < kSmallestLead)
        return false;
    if (context.windowIDs)
        return context.windowIDs->contains(row.id);
    return FDOverlaps(row.rect, context.cg);
}

FDWindowRow FDMainGroupLead(const FDWindowStack &contextRows, const FDWindowRow &candidate,
                            const FDMainWindowGroup *group) {
    // The candidate stands unless the group names a different main window and lists the candidate
    // as its transient.
    if (!group || group->id == 0 || candidate.id == group->id || !group->transientIDs.contains(candidate.id))
        return candidate;
    for (const FDWindowRow &row : contextRows)
        if (row.id == group->id && row.pid == candidate.pid && row.layer == 0 &&
            FDOverlaps(row.rect, candidate.rect))
            return row;
    return candidate;
}

FDPlan FDPlanForScreens(const FDWindowStack &windows, const std::optional<FDWindowRow> &focus,
                        const QList<FDScreenContext> &contexts, const QJsonObject &configuration,
                        const QSet<QString> &desktops) {
    const bool independent = configuration.value("independentScreens").toBool();
    const bool multi = configuration.value("multiFocus").toBool();
    const QSet<QString> excluded = excludedApplications(configuration);
    // Without this return every context would fall through to a shade, dimming all displays with
    // no window left bright.
    if (!independent &&
        std::none_of(contexts.begin(), contexts.end(),
                     [&focus](const FDScreenContext &context) { return FDFocusInContext(focus, context); }))
        return {};
    FDPlan plan;
    for (const FDScreenContext &context : contexts) {
        if (independent && desktops.contains(context.id))
            continue;
        const FDWindowStack rows = FDContextWindows(windows, context);
        // May point into rows, which lives for one pass of the loop; underlay() copies the ids it
        // needs.
        const FDWindowRow *candidate = nullptr;
        if (FDFocusInContext(focus, context))
            candidate = &*focus;
        else if (independent)
            candidate = ownLead(rows, context);
        else {
            plan.append(FDPlanEntry{.screenID = context.id, .kind = FDPlanKind::Shade, .level = kShadeLevel});
            continue;
        }
        // Exclusion is tested on the chosen candidate alone: an excluded one leaves the context
        // without an entry instead of passing the lead to the window behind.
        if (!candidate || excluded.contains(candidate->bundleID))
            continue;
        plan.append(underlay(context, *candidate, rows, multi));
    }
    return plan;
}
