#pragma once

#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The lead window remembered per context, so a display without the focus
// keeps its last bright window across ticks. Main thread; the snapshot read
// works on a copy taken when the tick starts.
class FDContextLeads {
  public:
    // Copies of the contexts, each with "preferredWindowID" when it has a
    // lead: the focus when it holds it; else its remembered lead while that
    // is still eligible, else its front-most eligible window, either yielding
    // to its application's main window when it is a declared transient. A
    // context without a lead, or no longer among the contexts, is forgotten.
    QList<FDScreenContext> planningScreens(const QList<FDScreenContext> &contexts,
                                           const FDWindowStack &windows,
                                           const std::optional<FDWindowRow> &focus);

    const QHash<QString, quint32> &leads() const { return leads_; }

  private:
    QHash<QString, quint32> leads_;
};
