#include "platform/sim/SimOwnWindows.h"

#include "platform/sim/SimDesktop.h"

quint32 SimOwnWindows::windowShown(const QString &title, const QRectF &frame, int level) {
    SimWindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    spec.layer = level;
    return desktop_.ownApplication().addWindow(spec).number();
}

void SimOwnWindows::windowMoved(quint32 number, const QRectF &frame) {
    if (SimWindow *window = desktop_.window(number))
        window->setFrame(frame);
}

void SimOwnWindows::windowHidden(quint32 number) {
    if (SimWindow *window = desktop_.window(number))
        window->close();
}

void SimOwnWindows::setActivationPolicy(LYActivationPolicy policy) {
    desktop_.ownApplication().setActivationPolicy(policy);
}
