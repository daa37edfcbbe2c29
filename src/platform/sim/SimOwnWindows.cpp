#include "platform/sim/SimOwnWindows.h"

#include "platform/sim/SimDesktop.h"

quint32 SimOwnWindows::windowShown(const LYOwnWindow &window) {
    SimWindowSpec spec;
    spec.title = window.title;
    spec.frame = window.frame;
    spec.layer = window.level;
    spec.alpha = window.alpha;
    SimWindow &added = desktop_.ownApplication().addWindow(spec);
    added.setMinimized(window.minimized);
    LYOwnWindow &record = windows_[added.number()] = window;
    record.number = added.number();
    return record.number;
}

void SimOwnWindows::windowMoved(quint32 number, const QRectF &frame) {
    if (SimWindow *window = desktop_.window(number))
        window->setFrame(frame);
    if (auto it = windows_.find(number); it != windows_.end())
        it->second.frame = frame;
}

void SimOwnWindows::windowMinimized(quint32 number, bool minimized) {
    if (SimWindow *window = desktop_.window(number))
        window->setMinimized(minimized);
    if (auto it = windows_.find(number); it != windows_.end())
        it->second.minimized = minimized;
}

void SimOwnWindows::windowHidden(quint32 number) {
    if (SimWindow *window = desktop_.window(number))
        window->close();
    windows_.erase(number);
}

QList<LYOwnWindow> SimOwnWindows::windows() const {
    QList<LYOwnWindow> shown;
    for (const auto &[number, window] : windows_)
        if (desktop_.window(number)) // not closed by the world meanwhile
            shown << window;
    return shown;
}

void SimOwnWindows::setActivationPolicy(LYActivationPolicy policy) {
    desktop_.ownApplication().setActivationPolicy(policy);
}
