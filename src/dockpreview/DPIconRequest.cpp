/*
 * Turns a click or scroll on a Dock icon into one step by testing cases in order, the first match
 * winning.
 */
#include "dockpreview/DPIconRequest.h"

DPIconStep DPIconRequestStep(const DPIconRequest &request, qsizetype count, bool clickSingleOnly,
                             bool frontmost) {
    if (count < 1)
        return {};
    const bool click = request.action.isEmpty();
    // Tested ahead of frontmost, so with three windows a click activates the application even from
    // the background.
    if (click && clickSingleOnly && count != 1)
        return {DPIconStep::ActivateApplication, {}, 0};
    if (click && !frontmost)
        return {};
    const QString name = click ? QStringLiteral("minimize") : request.action;
    if (name == QLatin1String("next") || name == QLatin1String("up") || name == QLatin1String("down"))
        return count >= 2 ? DPIconStep{DPIconStep::ActivateWindow, {}, 1} : DPIconStep{};
    // Of five windows this is index 4; of two it is index 1, the same as "next".
    if (name == QLatin1String("previous"))
        return count >= 2 ? DPIconStep{DPIconStep::ActivateWindow, {}, count - 1} : DPIconStep{};
    return {DPIconStep::Perform, name, 0};
}
