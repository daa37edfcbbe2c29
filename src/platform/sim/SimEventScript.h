#pragma once

#include "platform/sim/SimDisplay.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <optional>

// One timed input or world change of an event script.
struct SimScriptEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        Modifiers, // the held modifiers change (a modifier key alone)
        Move,
        Click, // a move there, then the button down and up
        MouseDown,
        MouseUp,
        Wait,
        AddDisplay,
        RemoveDisplay,
        SwitchSpace,
        LockScreen,
        UnlockScreen,
        Sleep,
        Wake,
        Quit, // the program quits, as from its menu
    };

    Kind kind = Kind::Wait;
    // Where the script says what playing may refuse (the display's UUID or
    // name, else the event): its line and JSON pointer.
    int line = 0;
    QString pointer;
    quint16 keyCode = 0;
    quint64 flags = 0; // modifiers
    QPointF point;
    qint64 button = 0;        // 0 left, 1 right, 2 other
    double seconds = 0;       // of a wait
    SimDisplaySpec display{}; // a display to add
    QString displayName;      // the display to remove or to switch a Space on
    int space = 0;            // 1-based among that display's Spaces
};

// The event script: a JSON file of timed inputs and world changes played
// into the simulated desktop after start (the README gives the format). A
// script with any fault is refused whole, naming its line and what is wrong;
// displays are named as the world names them, and each name is checked
// against the displays there will be at that point of the script.
class SimEventScript {
  public:
    // displays: the world's displays by name, each with its number of Spaces.
    static std::optional<SimEventScript> read(const QByteArray &bytes, const QString &path,
                                              const QMap<QString, int> &displays, QString *message);
    static std::optional<SimEventScript> load(const QString &path, const QMap<QString, int> &displays,
                                              QString *message);

    const QList<SimScriptEvent> &events() const { return events_; }
    // The message for an event that cannot play as the world is then,
    // naming the file, the line and the place as a fault of the script does.
    QString refusal(const SimScriptEvent &event, const QString &what) const;

  private:
    QString path_;
    QList<SimScriptEvent> events_;
};
