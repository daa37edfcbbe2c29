#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

// What a key pressed while the settings page records a shortcut does to the
// settings: path is "all", "current" or "bindings." followed by an action
// word; flags are event modifier flags. Esc ends the recording; Delete
// clears a binding (a trigger keeps its key); any other key becomes the
// shortcut unless it is not a valid one (a beep, the recording goes on) or
// another binding, the other trigger or another feature already uses it (an
// alert).
struct WSRecording {
    enum Kind {
        Stop,   // nothing changes
        Beep,   // the recording goes on
        Refuse, // alert holds the text
        Clear,  // settings without the binding; the recording ends whether or not it is saved
        Save,   // settings with the new shortcut; the recording ends once they are saved
    };
    Kind kind = Stop;
    QString alert;
    QJsonObject settings;
};

// conflict: another feature's name for a combination (Carbon modifiers).
WSRecording WSRecordKey(const QJsonObject &settings, const QString &path, quint16 keyCode, quint64 flags,
                        const std::function<std::optional<QString>(quint32, quint32)> &conflict);
