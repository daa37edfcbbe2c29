/*
 * Chooses for each context the window that stays lit there and hands back copies of the contexts
 * carrying that choice. The focus wins where it lies in the context; elsewhere the id kept in
 * leads_ from the previous call is tried before the front-most eligible row. Each call rewrites
 * leads_, so its result depends on the calls before it.
 */
#include "focus/FDContextLeads.h"

#include "focus/FDPlan.h"

#include <QSet>

namespace {

std::optional<FDWindowRow> leadOf(const FDWindowStack &rows, const FDScreenContext &context,
                                  std::optional<quint32> remembered) {
    // The remembered id gets its own pass, so it wins from any position: with eligible rows 7 and
    // 9, a remembered 9 gives 9, while a remembered 5 that is no longer listed gives 7.
    if (remembered)
        for (const FDWindowRow &row : rows)
            if (row.id == *remembered && FDLeadInContext(row, context))
                return row;
    for (const FDWindowRow &row : rows)
        if (FDLeadInContext(row, context))
            return row;
    return std::nullopt;
}

} // namespace

QList<FDScreenContext> FDContextLeads::planningScreens(const QList<FDScreenContext> &contexts,
                                                       const FDWindowStack &windows,
                                                       const std::optional<FDWindowRow> &focus) {
    QSet<QString> present;
    QList<FDScreenContext> planned;
    planned.reserve(contexts.size());
    for (const FDScreenContext &context : contexts) {
        present.insert(context.id);
        FDScreenContext copy = context;
        std::optional<FDWindowRow> candidate;
        if (FDFocusInContext(focus, context)) {
            candidate = focus;
        } else {
            const FDWindowStack rows = FDContextWindows(windows, context);
            auto remembered = leads_.find(context.id);
            candidate = leadOf(rows, context,
                               remembered == leads_.end() ? std::nullopt : std::optional(remembered.value()));
            if (candidate)
                candidate = FDMainGroupLead(rows, *candidate, context.group(candidate->pid));
        }
        if (!candidate) {
            leads_.remove(context.id);
        } else {
            // The id is stored after the switch to the main window, so the next call starts from
            // that window.
            leads_.insert(context.id, candidate->id);
            copy.preferredWindowID = candidate->id;
        }
        planned.append(std::move(copy));
    }
    leads_.removeIf(
        [&present](const QHash<QString, quint32>::iterator &it) { return !present.contains(it.key()); });
    return planned;
}
