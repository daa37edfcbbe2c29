/*
 * Finds which of this program's windows stands for the focus and where it is: FDChooseOwnWindow
 * picks one, FDNativeGroupAnchor climbs to the window it belongs to, and FDDisplayFrameOf names
 * its display.
 */
#include "focus/FDOwnWindow.h"

#include "focus/FDDimPanel.h"
#include "platform/WindowServer.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>

namespace {

constexpr int kClimbs = 4;

bool usable(const QWidget *window) {
    return window && window->isVisible() && QYWindowLevel(window) <= LYFloatingWindowLevel;
}

} // namespace

QWidget *FDChooseOwnWindow(QWidget *key, QWidget *main, QWidget *host) {
    for (QWidget *window : {key, main, host})
        if (usable(window) && !dynamic_cast<FDDimPanel *>(window))
            return window;
    return nullptr;
}

QWidget *FDNativeGroupAnchor(QWidget *window) {
    // A null window passes straight through as null.
    for (int step = 0; window && step < kClimbs; ++step) {
        // A sheet or child window's parent widget lies in the window it belongs to.
        QWidget *up = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!usable(up) || up == window)
            break;
        window = up;
    }
    return window;
}

std::optional<QRectF> FDDisplayFrameOf(const QList<FDScreenContext> &screens, const QWidget *window) {
    // The centre is tested against cg while the matching ns is returned; the first display that
    // holds it wins.
    const QPointF centre = QYWindowFrame(window).center();
    for (const FDScreenContext &screen : screens)
        if (screen.cg.contains(centre))
            return screen.ns;
    return std::nullopt;
}
