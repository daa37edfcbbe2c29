#pragma once

#include "platform/Spaces.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

class SimDesktop;
class SimWindow;

// The Spaces of the simulated desktop. Each display has its own Spaces in
// order, one of them current; a window belongs to one Space or to every Space
// (Space 0). A window is opened in the ordinary Space of the display holding
// most of it (the current one, or while a full-screen Space is current, the
// ordinary one shown last), and follows its frame to another display's
// ordinary Space. A full-screen window owns a Space of its own, made current
// while it lasts, which no other window joins by itself; a window put there
// (a panel of the program bound to it) leaves with it.
// Every change of a current Space posts the workspace's active-Space notice
// and the window server's; a window joining or leaving a Space, and Spaces
// coming and going, are told to the window server too.
// A window opened while there is no display belongs to every Space.
//
// As the Spaces service it answers the topology (a display without a UUID is
// named "Main"), the Spaces of a window (all of them for a window in every
// Space) and the windows of a Space (its own and those in every Space, front
// to back, minimized ones included). Tests can take the service away and put
// canned answers in place of the live ones.
// Thread-safe like the whole desktop.
class SimSpaces : public Spaces {
  public:
    explicit SimSpaces(SimDesktop &desktop) : desktop_(desktop) {}

    bool available() override;
    qint32 mainConnection() override;
    QVariant copyManagedDisplaySpaces(qint32 connection) override;
    QVariant copySpacesForWindows(qint32 connection, int mask, const QList<quint32> &windows) override;
    QVariant copyWindowsWithOptionsAndTags(qint32 connection, qint32 owner, const QList<quint64> &spaces,
                                           int options, quint64 setTags, quint64 clearTags) override;
    // A window of the simulation is in one Space: adding moves it there
    // (the first Space named), and removing has nothing left to do.
    void addWindowsToSpaces(qint32 connection, const QList<quint32> &windows,
                            const QList<quint64> &spaces) override;
    void removeWindowsFromSpaces(qint32 connection, const QList<quint32> &windows,
                                 const QList<quint64> &spaces) override;

    // --- steering the service ---
    // A system without the private entry points: every answer is null.
    void setAvailable(bool available);
    // The Space reports this type (a system Space the dimmer skips, say).
    void setSpaceType(quint64 space, int type);
    // Every topology read answers this value; nullopt returns to the live one.
    void answerTopology(std::optional<QVariant> topology);
    // Every read of this Space's windows answers this value; nullopt returns
    // to the live one.
    void answerWindows(quint64 space, std::optional<QVariant> windows);

    // Adding windows to Spaces is ignored (a refusing window server).
    void refuseAddingToSpaces(bool refuse);
    // Spy: add requests made for the window.
    int addRequests(quint32 window) const;

    // A new ordinary Space after the display's others; 0 for no such display.
    quint64 addSpace(quint32 display);
    // The display's Spaces in order, full-screen ones included.
    QList<quint64> spaces(quint32 display) const;
    // Every display's Spaces so, in one pass.
    QMap<quint32, QList<quint64>> spacesByDisplay() const;
    quint64 current(quint32 display) const; // 0 for no such display
    quint32 displayOf(quint64 space) const; // 0 for no such Space
    bool isFullScreen(quint64 space) const;
    // Makes the Space current on its display, as the user switching.
    void switchTo(quint64 space);

    quint64 spaceOf(quint32 window) const; // 0: every Space (or no such window)
    // Moves a window to a Space, or to every Space with 0.
    void moveWindow(quint32 window, quint64 space);
    // In every Space, or back in one: the current Space of the display holding most of it.
    void setInEverySpace(quint32 window, bool every);

  private:
    friend class SimApplication;
    friend class SimDesktop;
    friend class SimWindow;
    friend class SimWindowGathering;

    struct Space {
        quint64 id = 0;
        quint32 display = 0;
        quint32 fullScreenWindow = 0; // the window a full-screen Space is made for; 0 for an ordinary one
        int type = LYSpaceTypeDesktop;
    };

    // All below under the desktop's lock.
    const Space *findLocked(quint64 id) const;
    quint64 currentLocked(quint32 display) const;
    // The Space an ordinary window joins on the display (see above); 0 without the display.
    quint64 ordinaryLocked(quint32 display) const;
    // An ordinary Space, or a full-screen one made for the window.
    quint64 addLocked(quint32 display, quint32 fullScreenWindow = 0);
    void makeCurrentLocked(quint64 space);
    void setCurrentLocked(quint32 display, quint64 space);
    void activeSpaceChangedLocked(); // tells the window server and the workspace
    void moveLocked(const SimWindow &window, quint64 space);
    // The display holding most of the frame, else the main display; 0 without displays.
    quint32 displayForFrameLocked(const QRectF &frame) const;
    // Whether a window of this Space is in view: every Space, or the current one of its display.
    bool inViewLocked(quint64 space) const;
    void displayAddedLocked(quint32 display);
    // Its Spaces go, once its windows joined others.
    void displayRemovedLocked(quint32 display);
    void windowOpenedLocked(SimWindow &window, bool everySpace);
    void windowMovedLocked(const SimWindow &window);
    void enterFullScreenLocked(SimWindow &window, quint32 display);
    // Also for a closed window: a full-screen window takes its Space with it.
    void exitFullScreenLocked(SimWindow &window);
    QVariantMap spaceMapLocked(const Space &space) const;
    QVariantList liveTopologyLocked() const;
    QVariantList liveWindowsLocked(quint64 space) const;

    SimDesktop &desktop_;
    std::vector<Space> spaces_;           // in the order of their numbers, so in order per display
    std::map<quint32, quint64> current_;  // by display
    std::map<quint32, quint64> ordinary_; // by display: the ordinary Space current last
    quint64 nextSpace_ = 1;
    bool available_ = true;
    bool refuseAdding_ = false;
    std::map<quint32, int> addRequests_;
    std::optional<QVariant> cannedTopology_;
    std::map<quint64, QVariant> cannedWindows_;
};
