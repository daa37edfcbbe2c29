#pragma once

#include "platform/InputEvent.h"

#include <QPointF>
#include <QString>
#include <QtGlobal>

class SimDesktop;

// A person's keyboard and mouse on the simulated desktop. Every key and
// pointer event goes into the session's event stream (taps, then hot keys);
// what reaches the applications acts on the world as the window server and
// the applications would: a left click on a window brings it and its
// application to the front, one on the desktop brings the Finder forward,
// dragging a title bar moves the window, a click on a settings pane's switch
// turns it, a click on a Dock icon opens its application. The program's own
// windows are real windows: clicks on them are left to them. Main thread only.
class SimInput {
  public:
    explicit SimInput(SimDesktop &desktop) : desktop_(desktop) {}

    // false when a tap swallowed the key or a hot key took it; else the
    // frontmost application answers it (SimApplication::keyDown), unless that
    // is the program, whose own windows get their keys.
    bool key(const InputEvent &event);
    // A key of the real keyboard, as key(); the modifiers it holds are the
    // keyboard's from now on.
    bool typed(const InputEvent &event);
    // A key of the real keyboard typed into a panel of the program that has
    // the keyboard: it passes the event stream as typed() does, and what comes
    // through is the program's, not the frontmost application's.
    bool typedIntoPanel(const InputEvent &event);
    // Sends the key-ups of the modifiers that the real keyboard held in the
    // session and holds no longer: `held` (event flags) is what it holds now.
    // They go up in one modifier change through the event stream. A release
    // the session never saw (it went to a window that keeps its keys, or to
    // another program) ends there; what an event script holds stays.
    void releaseModifiersNotHeld(quint64 held);
    void move(const QPointF &to);
    // The real pointer over one of the program's own windows (its number in
    // the world), a real window that covers what lies under it: the simulated
    // pointer follows where the world, too, has that window under it, and
    // leaves where the world has anything else there (the Dock over a
    // regular window, a window the program's one hides on the real screen).
    void moveOver(quint32 ownWindow, const QPointF &to);
    // The pointer leaves the simulated desktop: the real one went elsewhere.
    // Nothing goes into the event stream, and nothing is under it any more.
    void leave();
    // button: 0 left, 1 right, 2 and up other buttons.
    void press(const QPointF &at, qint64 button);
    void release(const QPointF &at, qint64 button);

  private:
    // Sends the event with the held modifiers; false when a tap swallowed it
    // or a hot key took it.
    bool inject(quint32 type, const QPointF &at, qint64 button);
    void leftDown(const QPointF &at);

    SimDesktop &desktop_;
    quint64 typedModifiers_ = 0; // the modifiers the real keyboard holds in the session
    quint32 buttons_ = 0;        // held buttons, a bit each
    quint32 dragged_ = 0;        // the window whose title bar the left button holds
    QPointF grab_;               // the pointer's offset from that window's top left
    QString pressedDockApp_;     // the path of the Dock icon the left button went down on
};
