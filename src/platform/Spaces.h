#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Keys of the display-and-Space topology. Any key may be missing or hold a
// value of another type: readers check.
inline const QString LYSpacesDisplayIdentifierKey =
    QStringLiteral("Display Identifier");                                       // UUID text or "Main"
inline const QString LYSpacesCurrentSpaceKey = QStringLiteral("Current Space"); // a Space map
inline const QString LYSpacesSpacesKey = QStringLiteral("Spaces");              // list of Space maps
inline const QString LYSpaceID64Key = QStringLiteral("id64");
inline const QString LYSpaceManagedIDKey = QStringLiteral("ManagedSpaceID");
inline const QString LYSpaceTypeKey = QStringLiteral("type");

// Space types as the window server numbers them.
inline constexpr int LYSpaceTypeDesktop = 0;
inline constexpr int LYSpaceTypeFullScreen = 4;

// The window server's Spaces through its private interface, which a system
// may lack. Answers are the window server's raw values, never checked here:
// any of them may be null, of another type or incomplete. Any thread.
class Spaces {
  public:
    virtual ~Spaces() = default;

    // Whether every entry point exists; without them each call answers null.
    virtual bool available() = 0;
    // This process's connection to the window server.
    virtual qint32 mainConnection() = 0;

    // One map per display: its identifier, its current Space and its Spaces
    // in the system's order, each Space a map of its id and type.
    virtual QVariant copyManagedDisplaySpaces(qint32 connection) = 0;
    // The Space ids of the windows; mask 7 asks for every kind of Space.
    virtual QVariant copySpacesForWindows(qint32 connection, int mask, const QList<quint32> &windows) = 0;
    // The window numbers in the Spaces, of one owner's connection or of every
    // owner (0), front to back; options 2 and both tag words 0 ask for every
    // window.
    virtual QVariant copyWindowsWithOptionsAndTags(qint32 connection, qint32 owner,
                                                   const QList<quint64> &spaces, int options, quint64 setTags,
                                                   quint64 clearTags) = 0;

    // Puts the windows into the Spaces, or takes them out; only this
    // process's own windows are touched.
    virtual void addWindowsToSpaces(qint32 connection, const QList<quint32> &windows,
                                    const QList<quint64> &spaces) = 0;
    virtual void removeWindowsFromSpaces(qint32 connection, const QList<quint32> &windows,
                                         const QList<quint64> &spaces) = 0;
};
