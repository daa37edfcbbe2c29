/*
 * Keeps one desktop-level window over each display while the Finder runs. matchLocked first drops
 * the entries of the display-to-window map that no longer hold, then corrects or creates a window
 * for each current display. The stored window numbers let holdsLocked recognise these windows.
 */
#include "platform/sim/SimFinderDesktops.h"

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace {

const QString kFinderBundleID = QStringLiteral("com.apple.finder");

} // namespace

bool SimFinderDesktops::isFinder(const QString &bundleID) {
    return bundleID == kFinderBundleID;
}

void SimFinderDesktops::matchLocked() {
    SimApplication *finder = desktop_.runningLocked(kFinderBundleID);
    for (auto it = windows_.begin(); it != windows_.end();) {
        SimWindow *window = desktop_.windowLocked(it->second);
        // The window must belong to the Finder process running now, so a Finder restarted under
        // another pid gets new windows.
        if (finder && window && window->pid() == finder->pid() && desktop_.displayLocked(it->first)) {
            ++it;
            continue;
        }
        if (window)
            window->close();
        it = windows_.erase(it);
    }
    if (!finder)
        return;
    for (const SimDisplay &display : desktop_.displays_) {
        // Leaves out the strip reserved at the top: bounds (0, 0, 1440, 900) with 25 reserved give
        // (0, 25, 1440, 875).
        const QRectF frame = display.bounds.adjusted(0, display.reserved.top(), 0, 0);
        if (auto it = windows_.find(display.id); it != windows_.end()) {
            // The first loop erased entries whose window is gone, so this pointer is not null.
            if (SimWindow *window = desktop_.windowLocked(it->second); window->frame() != frame)
                window->setFrame(frame);
            continue;
        }
        windows_[display.id] = finder
                                   ->addWindow({.frame = frame,
                                                .role = QStringLiteral("AXScrollArea"),
                                                .subrole = QString(),
                                                .layer = LYDesktopIconWindowLevel,
                                                .everySpace = true,
                                                .closeButton = false,
                                                .hidesWithApplication = false})
                                   .number();
    }
}

bool SimFinderDesktops::holdsLocked(quint32 window) const {
    return std::ranges::any_of(windows_, [window](const auto &entry) { return entry.second == window; });
}
