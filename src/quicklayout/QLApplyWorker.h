#pragma once

#include "platform/LYAXElement.h"
#include "quicklayout/QLGeometry.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// One action for the focused window of another application, with everything
// the worker needs handed over as values.
struct QLApplyRequest {
    qint32 pid = 0;
    // Set for a request taken from the queue: the window the action before it
    // was applied to, which must still have the focus.
    LYAXElement expectedWindow;
    QString id;
    QList<QLScreenRecord> screens;
    std::optional<QJsonObject> region;
    // This application's windows with a remembered frame.
    std::vector<std::pair<LYAXElement, QRectF>> previous;
};

struct QLApplyResult {
    LYAXElement window;
    // The window changed by more than 3 points; before is its earlier frame.
    bool moved = false;
    QRectF before;
    QString error; // empty on success
};

// Reads the focused window, checks it, plans the target and writes it. Runs on
// "local.lanye.quick-layout" and blocks it (0.25 s for the application, 0.12 s
// for the window and inside the writer, at most); touches no state of the
// controller.
QLApplyResult QLApplyToFocusedWindow(const QLApplyRequest &request);

// The Accessibility write with its checks: the window must let its position
// (and, when resizing, its size) be set. Nothing on success, else the text.
std::optional<QString> QLWriteInteractiveFrame(const LYAXElement &window, bool resize,
                                               const QList<QLScreenRecord> &screens, const QRectF &current,
                                               const QRectF &target);
