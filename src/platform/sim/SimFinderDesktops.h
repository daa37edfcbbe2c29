#pragma once

#include <QString>
#include <QtGlobal>
#include <map>

class SimDesktop;

// The Finder draws the desktop: while an application with its bundle
// identifier runs, it keeps a desktop-level window (the desktop's icons) over
// each display below the menu bar, on every Space, following the displays;
// the desktop stays while the Finder is hidden.
// All under the desktop's lock.
class SimFinderDesktops {
  public:
    explicit SimFinderDesktops(SimDesktop &desktop) : desktop_(desktop) {}

    static bool isFinder(const QString &bundleID);
    // Makes the windows match the displays: one over each while the Finder
    // runs, none otherwise.
    void matchLocked();
    // Whether the window is one of the Finder's desktop windows.
    bool holdsLocked(quint32 window) const;

  private:
    SimDesktop &desktop_;
    std::map<quint32, quint32> windows_; // display -> the Finder's desktop window over it
};
