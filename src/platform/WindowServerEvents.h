#pragma once

#include <QtGlobal>
#include <cstddef>

// The procedure the window server calls for a connection notice: the event
// number and its raw payload, which may be missing or shorter than the
// event's kind promises. It may run on any thread, many times a second.
using LYConnectionNotifyProc = void (*)(quint32 eventNumber, const void *payload, std::size_t length);

// Event numbers of the window server's connection notices (window life-cycle,
// geometry, order and Spaces), as the system numbers them.
inline constexpr quint32 LYWindowEventCreated = 804;
inline constexpr quint32 LYWindowEventMoved = 806;
inline constexpr quint32 LYWindowEventResized = 807;
inline constexpr quint32 LYWindowEventReordered = 808;
inline constexpr quint32 LYWindowEventClosed = 811;
inline constexpr quint32 LYWindowEventShown = 815;
inline constexpr quint32 LYWindowEventHidden = 816;
inline constexpr quint32 LYWindowEventJoinedSpace = 1325; // window number at bytes 8 to 11
inline constexpr quint32 LYWindowEventLeftSpace = 1326;   // window number at bytes 8 to 11
inline constexpr quint32 LYSpaceEventChanged = 1329;
inline constexpr quint32 LYSpaceEventActiveChanged = 1401;

// The window server's connection notices through its private interface,
// which a system may lack. Registration and requests are made on the main
// thread; the procedures run on the window server's threads.
class WindowServerEvents {
  public:
    virtual ~WindowServerEvents() = default;

    // Whether every entry point exists; without them nothing can be registered.
    virtual bool available() = 0;
    // This process's connection to the window server.
    virtual qint32 mainConnection() = 0;
    // Calls proc for every notice of this event number; 0 on success, else
    // the window server's error.
    virtual int registerNotifyProc(qint32 connection, LYConnectionNotifyProc proc, quint32 eventNumber,
                                   void *userData) = 0;
    virtual void removeNotifyProc(qint32 connection, LYConnectionNotifyProc proc, quint32 eventNumber,
                                  void *userData) = 0;
    // Asks for the window notices of exactly these windows; 0 on success.
    virtual int requestNotificationsForWindows(qint32 connection, const quint32 *windows, int count) = 0;
};
