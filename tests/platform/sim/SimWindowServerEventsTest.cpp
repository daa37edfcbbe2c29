/*
 * Checks that changes to a simulated desktop reach a window server subscriber as the right
 * notices, in the right order. The fixture registers a plain callback for a list of events and
 * asks for two windows to be watched; the callback decodes a payload into an event and a window
 * and appends the pair to a list at file scope. A test changes the desktop, then drains that list
 * and compares. Setup ends by emptying the list, so a test starts from silence.
 */
#include "SimDesktopTest.h"

#include "platform/WindowServerEvents.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWindowServerEvents.h"
#include "platform/sim/SimWorkspace.h"

#include <QtEndian>
#include <functional>
#include <mutex>

namespace {

// One notice as a subscriber decodes it: the event number and its window.
using Notice = std::pair<quint32, quint32>;

std::mutex heardMutex;
// At file scope because hear is a plain function registered with a null context and has no fixture
// to reach. It outlives a single test, so the constructor empties it.
QList<Notice> heard;

// Reads the window number, four little-endian bytes, from where the event keeps it: byte 8 for the
// two membership events, byte 0 for the others. A payload that is null or ends too early gives
// window 0, so a membership payload needs at least 12 bytes.
void hear(quint32 eventNumber, const void *payload, std::size_t length) {
    const bool membership = eventNumber == LYWindowEventJoinedSpace || eventNumber == LYWindowEventLeftSpace;
    const std::size_t at = membership ? 8 : 0;
    const quint32 window =
        payload && length >= at + 4 ? qFromLittleEndian<quint32>(static_cast<const char *>(payload) + at) : 0;
    std::lock_guard guard(heardMutex);
    heard.append({eventNumber, window});
}

const QList<quint32> kEvents{LYWindowEventCreated,   LYWindowEventMoved,       LYWindowEventResized,
                             LYWindowEventReordered, LYWindowEventClosed,      LYWindowEventShown,
                             LYWindowEventHidden,    LYWindowEventJoinedSpace, LYWindowEventLeftSpace,
                             LYSpaceEventChanged,    LYSpaceEventActiveChanged};

// A desktop with a second display and a second Space, two applications with
// a window each (the document in front), both windows watched as a
// subscriber asks for them.
class SimWindowServerEventsTest : public SimDesktopTest {
  protected:
    SimWindowServerEventsTest() {
        external = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080)});
        secondSpace = desktop().spaces().addSpace(mainDisplay);
        board = &viewer.addWindow({.title = "Board", .frame = QRectF(50, 50, 900, 700)});
        document = &editor.addWindow({.title = "Document", .frame = QRectF(100, 100, 800, 600)});
        editor.activate();
        SimWindowServerEvents &server = desktop().windowServerEvents();
        for (quint32 event : kEvents)
            server.registerNotifyProc(SimWindowServerEvents::kConnection, hear, event, nullptr);
        const quint32 watched[] = {board->number(), document->number()};
        server.requestNotificationsForWindows(SimWindowServerEvents::kConnection, watched, 2);
        std::lock_guard guard(heardMutex);
        heard.clear();
    }
    ~SimWindowServerEventsTest() override {
        // Removal names the same connection, function, event and context as the registration. The
        // desktop comes from the base class, which is destroyed after this body has run.
        for (quint32 event : kEvents)
            desktop().windowServerEvents().removeNotifyProc(SimWindowServerEvents::kConnection, hear, event,
                                                            nullptr);
    }

    // Takes the notices out as it returns them, so a second call holds only what came in between.
    QList<Notice> notices() {
        std::lock_guard guard(heardMutex);
        return std::exchange(heard, {});
    }

    quint32 external = 0;
    quint64 secondSpace = 0;
    SimApplication &viewer = desktop().launchApplication({"com.two", "Viewer"});
    SimApplication &editor = desktop().launchApplication({"com.one", "Editor"});
    SimWindow *board = nullptr, *document = nullptr;
};

// Every change of the world reaches the subscriber as the window server
// tells it: window notices for the watched windows only, Space membership for
// every window, Space changes with window 0; a change that changes nothing
// tells nothing.
TEST_F(SimWindowServerEventsTest, TheDesktopTellsItsOwnChangesAsTheWindowServerDoes) {
    struct Case {
        const char *name;
        std::function<void()> change;
        // A function rather than a list, because the expected window may not exist until change
        // has run: the unwatched one is looked up in the window order afterwards.
        std::function<QList<Notice>()> expected;
    };
    // The steps build on each other, so their order matters. The document starts at x 100 with
    // width 800; the first step moves it to 120 and the second widens it to 820 at the same
    // origin, so each changes one thing. Raising the board puts it in front, which leaves the next
    // raise without effect and gives the editor's activation something to reorder.
    const Case cases[] = {
        {"moved", [this] { document->setFrame(QRectF(120, 100, 800, 600)); },
         [this] {
             return QList<Notice>{{LYWindowEventMoved, document->number()}};
         }},
        {"resized", [this] { document->setFrame(QRectF(120, 100, 820, 600)); },
         [this] {
             return QList<Notice>{{LYWindowEventResized, document->number()}};
         }},
        {"moved through Accessibility",
         [this] { ax().setAttributeValue(document->element(), "AXPosition", QPointF(10, 30)); },
         [this] {
             return QList<Notice>{{LYWindowEventMoved, document->number()}};
         }},
        {"set to its own frame", [this] { document->setFrame(document->frame()); },
         [] { return QList<Notice>{}; }},
        {"raised from behind", [this] { board->raise(); },
         [this] {
             return QList<Notice>{{LYWindowEventReordered, board->number()}};
         }},
        {"raised when in front already", [this] { board->raise(); }, [] { return QList<Notice>{}; }},
        {"its application activated", [this] { editor.activate(); },
         [this] {
             return QList<Notice>{{LYWindowEventReordered, document->number()}};
         }},
        {"minimized", [this] { document->setMinimized(true); },
         [this] {
             return QList<Notice>{{LYWindowEventHidden, document->number()}};
         }},
        {"its application hidden", [this] { viewer.hide(); },
         [this] {
             return QList<Notice>{{LYWindowEventHidden, board->number()}};
         }},
        {"closed", [this] { board->close(); },
         [this] {
             return QList<Notice>{{LYWindowEventClosed, board->number()},
                                  {LYWindowEventLeftSpace, board->number()}};
         }},
        {"dragged onto the other display", [this] { document->setFrame(QRectF(1700, 100, 820, 600)); },
         [this] {
             // The other display covers x 1512 to 3432, so a window from 1700 to 2520 lies wholly
             // on it. The size stays 820 by 600, hence no resize notice.
             return QList<Notice>{{LYWindowEventMoved, document->number()},
                                  {LYWindowEventLeftSpace, document->number()},
                                  {LYWindowEventJoinedSpace, document->number()}};
         }},
        {"a window nobody watches opened and moved",
         [this] { editor.addWindow({.title = "Notes"}).setFrame(QRectF(0, 30, 300, 300)); },
         [this] {
             // The new window opens in front, so it is first in the order. Its move goes untold
             // because its number was not in the watch request.
             return QList<Notice>{{LYWindowEventJoinedSpace, desktop().windowOrder().first()}};
         }},
        {"the other Space shown", [this] { desktop().spaces().switchTo(secondSpace); },
         [] {
             return QList<Notice>{{LYSpaceEventActiveChanged, 0}};
         }},
        {"a Space added", [this] { desktop().spaces().addSpace(external); },
         [] {
             return QList<Notice>{{LYSpaceEventChanged, 0}};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notices();
        c.change();
        EXPECT_EQ(notices(), c.expected());
    }
}

// Minimizing and hiding take a window off screen and bring it back; going
// full screen moves and resizes it into a Space of its own, which becomes
// current.
TEST_F(SimWindowServerEventsTest, WindowsLeaveTheScreenAndComeBack) {
    document->setMinimized(true);
    document->setMinimized(false);
    editor.hide();
    editor.unhide();
    const quint32 number = document->number();
    EXPECT_EQ(notices(), (QList<Notice>{{LYWindowEventHidden, number},
                                        {LYWindowEventShown, number},
                                        {LYWindowEventHidden, number},
                                        {LYWindowEventShown, number}}));

    document->setFullScreen(true);
    // The new Space is announced before the window joins it, and it becomes current before the
    // window takes its new frame.
    EXPECT_EQ(notices(), (QList<Notice>{{LYSpaceEventChanged, 0},
                                        {LYWindowEventLeftSpace, number},
                                        {LYWindowEventJoinedSpace, number},
                                        {LYSpaceEventActiveChanged, 0},
                                        {LYWindowEventMoved, number},
                                        {LYWindowEventResized, number}}));
}

} // namespace
