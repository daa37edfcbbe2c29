#pragma once

#include "platform/OwnWindows.h"

#include <map>

class SimDesktop;
class SimWindow;

// The program's windows as windows of its own application in the simulated
// world: shown ones are listed and ordered like any other application's,
// minimized ones are kept off screen; panels are shown without taking focus
// and are no Accessibility windows. A hidden window is ordered out: it
// keeps its number, and comes back under it when shown again.
class SimOwnWindows : public OwnWindows {
  public:
    explicit SimOwnWindows(SimDesktop &desktop) : desktop_(desktop) {}

    quint32 windowShown(const LYOwnWindow &window) override;
    void windowMoved(quint32 number, const QRectF &frame) override;
    void windowMinimized(quint32 number, bool minimized) override;
    void windowChanged(quint32 number, const LYOwnWindow &window) override;
    bool orderBelow(quint32 number, quint32 relativeTo) override;
    void orderFront(quint32 number) override;
    void windowHidden(quint32 number) override;
    void windowClosed(quint32 number) override;
    QList<LYOwnWindow> windows() const override;
    QList<quint32> windowNumbers() const override;
    void setActivationPolicy(LYActivationPolicy policy) override;

    // Spies per window number: what the program asked of its windows.
    struct Counts {
        int shown = 0;
        int orderBelow = 0; // attempts, failed ones too
        int orderFront = 0;
        int orderOut = 0;
        int levelWrites = 0;
        int frameWrites = 0;
    };
    Counts counts(quint32 number) const;
    // Every order-below attempt and order-out, of any window.
    int orderBelowCount() const { return totals_.orderBelow; }
    int orderOutCount() const { return totals_.orderOut; }

  private:
    SimDesktop &desktop_;
    std::map<quint32, Counts> counts_;
    Counts totals_;
    // What the wrapper told, by number, ordered-out windows too, with the
    // world's window (the desktop keeps every window it made).
    struct Record {
        LYOwnWindow window;
        SimWindow *world = nullptr;
    };
    std::map<quint32, Record> windows_;
};
