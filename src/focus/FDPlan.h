#pragma once

#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// What one context's panel is asked to do: lie directly below its anchor at
// the anchor's level, so the anchor and everything in front of it stay bright
// ("underlay"), or shade the whole display at the floating level ("shade",
// only when screens are not independent).
enum class FDPlanKind { Underlay, Shade };

struct FDPlanEntry {
    QString screenID{};
    FDPlanKind kind = FDPlanKind::Underlay;
    quint32 anchorID = 0;
    qint32 anchorPID = 0;
    int level = 0;
    QList<quint32> highlightedIDs{}; // the windows meant to stay bright

    bool operator==(const FDPlanEntry &) const = default;
};

// One entry per dimmed context, in context order.
using FDPlan = QList<FDPlanEntry>;

// Whether two rectangles overlap by more than half a point in both directions.
bool FDOverlaps(const QRectF &a, const QRectF &b);

// The windows of a context: all of them without a window list; for the
// current Space those of its list in stack order (its list is a membership,
// never a stacking order); for a Space not shown, its list's own order.
FDWindowStack FDContextWindows(const FDWindowStack &windows, const FDScreenContext &context);

// Whether the focus belongs to the context: never to a Space not shown, nor
// to a Space whose list lacks it; a bare display holds it by overlap.
bool FDFocusInContext(const std::optional<FDWindowRow> &focus, const FDScreenContext &context);

// Whether a row may lead the context by itself: a normal-level window at
// least 40 points wide and high that belongs to the context.
bool FDLeadInContext(const FDWindowRow &row, const FDScreenContext &context);

// The row to use in place of candidate: a declared transient of the
// application's main group yields to that main window when the main window
// is among the context's rows, of the same process, at the normal level and
// overlapping it; otherwise the candidate stands.
FDWindowRow FDMainGroupLead(const FDWindowStack &contextRows, const FDWindowRow &candidate,
                            const FDMainWindowGroup *group);

// The plan for the contexts that the planning step returned (with their
// "preferredWindowID"): per context the focus when it holds it, else (with
// independent screens) its lead, else a shade; contexts whose desktop was
// clicked, whose candidate is excluded or that have no candidate get no
// entry. With "multiFocus" the bright area extends over the focused
// application's uninterrupted run of windows behind the candidate.
FDPlan FDPlanForScreens(const FDWindowStack &windows, const std::optional<FDWindowRow> &focus,
                        const QList<FDScreenContext> &contexts, const QJsonObject &configuration,
                        const QSet<QString> &desktops);
