/*
 * Copies the renderer's panel table into JSON for a performance report and puts a finished report
 * on disk. FDPanelStates() walks the context ids and reads each live panel's placement, fade and
 * hand-off state through const pointers. Neither function passes an error on to its caller.
 */
#include "focus/FDPerformanceReport.h"

#include "base/LYJsonFile.h"
#include "focus/FDPanelRenderer.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace {

QJsonArray rectArray(const QRectF &rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

QJsonArray FDPanelStates(const FDPanelRenderer *renderer) {
    QJsonArray states;
    if (!renderer)
        return states;
    for (const QString &context : renderer->contexts()) {
        const FDDimPanel *panel = renderer->panel(context);
        // The renderer holds its panels in QPointers, so a context id can outlive its panel; such
        // a context gets no entry.
        if (!panel)
            continue;
        // A panel without a last screen reports display 0 and current false.
        const std::optional<FDScreenContext> &screen = panel->lastScreen;
        states.append(QJsonObject{
            {"context", context},
            {"number", qint64(panel->number())},
            {"anchor", qint64(panel->anchorID)},
            {"visible", panel->isVisible()},
            {"alpha", panel->alphaValue()},
            {"target", panel->targetAlpha},
            {"verified", panel->hasVerifiedPlacement},
            {"pending", panel->pendingOwnVerification},
            {"handoff", panel->handoff ? 1 : 0},
            {"frame", rectArray(panel->frame())},
            {"anchorFrame", panel->lastHighlight ? rectArray(panel->lastHighlight->rect) : QJsonArray()},
            {"displayID", screen ? QJsonValue::fromVariant(screen->displayID) : QJsonValue(0)},
            {"current", screen && screen->current()},
        });
    }
    return states;
}

void FDWritePerformanceReport(const QString &path, const QJsonObject &report) {
    QString ignored;
    if (!LYCreateFolders(QFileInfo(path).absolutePath(), &ignored))
        return;
    LYWriteFileAtomically(path, QJsonDocument(report).toJson(QJsonDocument::Indented), &ignored);
}
