#pragma once

#include "base/LYNotificationCenter.h"
#include "platform/InputEvent.h"
#include "platform/LYAXElement.h"
#include "platform/MemoryPressure.h"
#include "platform/Platform.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDisplay.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWindowPicture.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class SimAccessibility;
class SimAlerts;
class SimAutomation;
class SimBundles;
class SimCompositor;
class SimDisplays;
class SimDock;
class SimEventTap;
class SimHotKeys;
class SimHttpClient;
class SimLoginItem;
class SimMediaRemote;
class SimOwnWindows;
class SimPreferences;
class SimScreenCapture;
class SimSession;
class SimSpaces;
class SimSystemSettings;
class SimSystemSwitcher;
class SimTrackpad;
class SimWindowServer;
class SimWindowServerEvents;
class SimWorkspace;

// The display-configuration step that a test makes fail.
enum class SimDisplayStep { Begin, ConfigureOrigin, Cancel, Complete };

// The simulated desktop: one world of displays, running applications, their
// windows and Accessibility elements, which every sim service reads and
// changes, so a window moved through Accessibility is moved in the window
// list too. Tests steer it with the plain methods below. It starts with no
// display and with this program as its only (accessory) application.
//
// The window order is kept in bands of level (see WindowServer.h): a window
// brought to the front goes before the others of its level, never before a
// window of a higher level.
//
// Thread-safe: services may be called from serial queues while the test
// steers; notices reach the main thread through the dispatch layer.
class SimDesktop {
  public:
    // The Finder, which draws the desktop.
    static inline const QString kFinderBundleID = QStringLiteral("com.apple.finder");

    SimDesktop();
    ~SimDesktop();
    SimDesktop(const SimDesktop &) = delete;
    SimDesktop &operator=(const SimDesktop &) = delete;

    // The sim services, ready for LYInstallPlatform (no instance channel).
    LYPlatformServices services();
    SimAlerts &alerts();
    SimLoginItem &loginItem();
    SimWorkspace &workspace();
    SimBundles &bundles();   // application bundles on disk
    SimEventTap &eventTap(); // the session's event stream, the pointer and the held modifiers
    SimSession &session();   // the login session and secure input
    // Global hot keys. A key event that passed the event stream's taps and
    // matches a registered combination goes to the hot key instead of the
    // applications.
    SimHotKeys &hotKeys();
    // The system's own Command-Tab switcher: it sees the key events that the
    // taps let through before the hot keys do, while its symbolic hot keys
    // (set on it) are on.
    SimSystemSwitcher &systemSwitcher();
    SimPreferences &preferences();     // other applications' preference domains
    SimSpaces &spaces();               // Spaces per display and the windows in them
    SimScreenCapture &screenCapture(); // window directory and pictures, answering as told
    SimDock &dock();                   // none until shown
    SimTrackpad &trackpad();           // trackpad devices and their contact frames
    SimWindowServer &windowServer();
    // The window server's connection notices: registrations, and notices a
    // test sends from any thread.
    SimWindowServerEvents &windowServerEvents();
    SimOwnWindows &ownWindows(); // the program's own windows, with spies on its panels
    SimCompositor &compositor(); // the layer opacity of the program's panels
    // The system's settings application: its privacy panes, opened by URL.
    SimSystemSettings &systemSettings();

    // While muted, changes post no notices: a world built before the program
    // starts is simply there when it starts, as on a Mac, where a program
    // hears of no launch, activation or display change from before its own.
    void setNoticesMuted(bool muted);

    // Media: what plays now, scripts to the Music and Spotify players, and the
    // network, where only what a test serves exists.
    SimMediaRemote &mediaRemote();
    SimAutomation &automation();
    SimHttpClient &http();

    // Displays. Every change posts the screen-parameters notice.
    quint32 addDisplay(const SimDisplaySpec &spec); // the first one is main
    // As on a Mac, no window stays out of reach: the unplugged display's
    // windows gather on the main display, inside its visible frame (see
    // SimGatheredFrame), hidden and minimized ones too, and when the main
    // display goes, the origin moves to the new one while the other windows
    // keep their places on their displays. A full-screen window keeps a
    // full-screen Space of its own, now on the main display, which it fills;
    // the frame it returns to gathers like the others. The program's own
    // windows move alike, the ordered-out ones too, each with the notice
    // LYOwnWindowMovedNotification, on which the real window follows.
    void removeDisplay(quint32 display);
    void moveDisplay(quint32 display, const QPointF &origin);
    void rotateDisplay(quint32 display, double degrees); // a quarter turn swaps width and height
    void mirrorDisplay(quint32 display, quint32 source); // source 0 ends mirroring
    void setMainDisplay(quint32 display);                // moves the global origin to it
    void renameDisplay(quint32 display, const QString &name);
    quint32 displayNamed(const QString &name);    // 0 for none
    quint32 displayWithUUID(const QString &uuid); // in any case; 0 for none
    QString displayName(quint32 display);         // empty for none
    int displayCount();
    // Makes a step of every later configuration transaction fail; 0 clears.
    void failDisplayConfiguration(SimDisplayStep step, int error);
    // Makes the active display list answer this error number; 0 clears.
    void failActiveDisplayList(int error);
    int completedDisplayConfigurations() const;

    // Counts every change a person could see: of the displays, windows,
    // applications and Dock, and of the pointer, held modifiers, screen lock,
    // registered hot keys and player. Any thread.
    quint64 changeCount() const;

    // Applications. An application that is asked to come forward (activate,
    // the user clicking it, a raised window of the frontmost application)
    // takes its display to the Space of the window it brings forward when
    // that window is not in view; so does an activation when none of the
    // application's windows is in view. Hiding or quitting the frontmost
    // application makes the next one in the order of activation frontmost.
    //
    // The Finder draws the desktop: while an application with its bundle
    // identifier runs, it keeps a desktop-level window (the desktop's icons)
    // over each display below the menu bar, on every Space, following the
    // displays; the desktop stays while the Finder is hidden. Desktop-level
    // windows take the focus only when pressed and never become the main
    // window.
    SimApplication &launchApplication(const SimApplicationSpec &spec);
    SimApplication &ownApplication();
    SimApplication *application(qint32 pid); // null when none (also after quitting)
    SimWindow *window(quint32 number);       // null when none or closed
    qint32 frontmostPID();                   // 0 when none; after an activation that is due
    // Puts an open window directly behind another open one; false when either
    // is not open.
    bool orderWindowBelow(quint32 number, quint32 relativeTo);
    // A press on a desktop-level window: its application comes to the front,
    // unhidden, with the focus there, and none of its windows comes forward,
    // as a click on the desktop leaves the windows where they are.
    void pressDesktop(quint32 number);
    // How the window looks in pictures (SimWindowPicture); nothing when it is closed.
    std::optional<SimWindowLook> windowLook(quint32 number);
    // The backing scale of the display holding most of the window; 2 without one.
    double windowBackingScale(quint32 number);
    QList<quint32> windowOrder() const; // front to back, open windows only

    // Permissions and session. Without Accessibility trust the event stream
    // makes no new taps. A change of either permission shows in the
    // settings' panes.
    void setAccessibilityTrusted(bool trusted);
    int trustPromptCount() const;
    // Spy: Accessibility round trips to the process's elements (reads,
    // writes, actions) made with trust.
    int accessibilityCalls(qint32 pid) const;
    void setScreenRecordingPermitted(bool permitted); // window names in the lists
    void setWindowNumberLookupAvailable(bool available);
    // The reduce-motion display setting; a change posts the accessibility
    // display options notice.
    void setReduceMotion(bool on);
    void sleep(); // posts will-sleep
    void wake();  // posts did-wake
    // Locks or unlocks the session's screen and posts the session's notice
    // (SimSession alone changes it without a word).
    void lockScreen();
    void unlockScreen();
    // Posts the memory-pressure notice with this level.
    void sendMemoryPressure(LYMemoryPressureLevel level);

    // Runs after every Accessibility read or write of one attribute that
    // reaches a window, on the caller's thread: the user acting between two
    // calls of a restore. The desktop is locked meanwhile; steer it only
    // through its methods. An empty function removes it.
    using WindowCallObserver = std::function<void(SimWindow &, const QString &attribute, bool write)>;
    void setWindowCallObserver(WindowCallObserver observer);

    // Delivers an Accessibility notification to the observers registered for it.
    void postAccessibilityNotification(const LYAXElement &element, const QString &notification);

  private:
    friend class SimAccessibility;
    friend class SimAXObserver;
    friend class SimApplication;
    friend class SimDisplays;
    friend class SimDock;
    friend class SimScreenCapture;
    friend class SimSpaces;
    friend class SimSystemSettings;
    friend class SimWindow;
    friend class SimWindowServer;
    friend class SimWorkspace;
    friend struct SimWorldState;

    struct ObserverEntry {
        qint32 pid = 0;
        std::vector<std::pair<LYAXElement, QString>> registrations;
        std::function<void(const LYAXElement &, const QString &)> deliver;
    };

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }
    // Whether an event that reached the applications went to one of the program's own windows.
    bool ownWindowReceives(const InputEvent &event);

    // All below under the lock.
    SimDisplay *displayLocked(quint32 id);
    // Moves the displays so that the main one's top left is the global
    // origin; answers how far they moved back (its top left before).
    QPointF normalizeOriginLocked();
    void screenParametersChangedLocked();
    // The open windows, the program's own among them, with the display
    // holding most of each (0: none), front to back, then the program's
    // ordered-out windows; the Finder's desktop windows, which follow the
    // displays by themselves, are left out.
    std::vector<std::pair<SimWindow *, quint32>> windowDisplaysLocked() const;
    // Moves the windows placed before a display was unplugged (see removeDisplay).
    void rehomeWindowsLocked(const std::vector<std::pair<SimWindow *, quint32>> &placed, quint32 unplugged,
                             const QRectF &left, const QPointF &shift);
    void postLocked(LYNotificationCenter *center, const QString &name, const QVariantMap &userInfo);
    void postApplicationNoticeLocked(const QString &name, const SimApplication &app);
    SimApplication *runningLocked(qint32 pid) const;
    // The first running application with the bundle identifier, in launch order.
    SimApplication *runningLocked(const QString &bundleID) const;
    SimWindow *windowLocked(quint32 number) const;
    // The world changed in a way a person could see.
    void changedLocked() { changes_.fetch_add(1, std::memory_order_relaxed); }
    // Tells the window server's subscribers; the world changed.
    void windowNoticeLocked(quint32 eventNumber, quint32 window);
    void membershipNoticeLocked(quint32 eventNumber, quint32 window, quint64 space);
    // The window left one Space for another (0: every Space).
    void spaceChangedLocked(quint32 window, quint64 left, quint64 joined);
    void spacesNoticeLocked(quint32 eventNumber);
    // Where the window stands in the window order (front to back); the open
    // windows only.
    std::size_t orderIndexLocked(quint32 window) const;
    // In the current Space of its display (or in every Space), not minimized,
    // and its application running and, for a window that hides with it, not
    // hidden.
    bool onScreenLocked(const SimWindow &window) const;
    void bringToFrontLocked(quint32 number); // to the front of its level's band
    void orderChangedLocked(quint32 number);
    // A window opened, or ordered in again, told with this notice: in front
    // of its level's band, in its Space; an Accessibility window that is not
    // a desktop-level one takes its application's focus.
    void windowOpenedLocked(SimWindow &window, bool everySpace, quint32 notice);
    // The Finder's desktop windows made to match the displays: one over each
    // while the Finder runs, none otherwise.
    void finderDesktopsLocked();
    // A requested activation: the display follows the application (see above).
    void activateLocked(SimApplication &app);
    // A running application opened again (its Dock icon clicked): activated,
    // and asked to reopen, which only the program answers.
    void reopenLocked(SimApplication &app);
    // Frontmost, its main window in front, the Space as it is.
    void makeFrontmostLocked(SimApplication &app);
    // Frontmost (and shown), none of its windows brought forward.
    void takeFrontLocked(SimApplication &app);
    // The frontmost application went away: the next in the order of activation comes forward.
    void activateNextLocked(qint32 leaving);
    // Makes the window's Space current on its display.
    void showSpaceOfLocked(const SimWindow &window);
    // An activation the workspace accepted: at once, or once the application's delay has passed.
    void requestActivationLocked(SimApplication &app);
    // The frontmost process after applying an activation that fell due (lazily, as late writes).
    qint32 frontmostLocked();
    void setHiddenLocked(SimApplication &app, bool hidden);
    void terminateLocked(SimApplication &app);
    void focusLocked(SimApplication &app, quint32 window);
    void setFullScreenLocked(SimWindow &window, bool on);
    void notifyObserversLocked(const LYAXElement &element, const QString &notification);
    quint64 addObserverLocked(qint32 pid, std::function<void(const LYAXElement &, const QString &)> deliver);

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // fences notices that outlive the desktop

    std::vector<SimDisplay> displays_; // in connection order, which is the order of their numbers
    quint32 mainDisplay_ = 0;
    quint32 nextDisplay_ = 1;
    quint64 openTransaction_ = 0;
    quint64 nextTransaction_ = 1;
    std::map<quint32, QPointF> configuredOrigins_;
    std::map<SimDisplayStep, int> displayErrors_;
    int displayListError_ = 0;
    int completedConfigurations_ = 0;

    std::vector<std::unique_ptr<SimApplication>> applications_; // launch order, quit ones too
    std::unordered_map<qint32, SimApplication *> byPID_;        // quit ones too
    QHash<QString, SimApplication *> byBundleID_;               // the first running one of each identifier
    std::unordered_map<quint32, std::unique_ptr<SimWindow>> windows_; // closed ones too
    std::vector<quint32> order_;                                      // front to back, open windows only
    // Positions in order_, made again on first use after the order changed.
    mutable std::unordered_map<quint32, std::size_t> orderIndex_;
    mutable bool orderIndexStale_ = true;
    std::vector<qint32> activations_;           // most recently activated first
    std::map<quint32, quint32> finderDesktops_; // display -> the Finder's desktop window over it
    std::atomic<quint64> changes_ = 0;
    bool noticesMuted_ = false;
    qint32 ownPID_ = 0;
    qint32 nextPID_ = 50000;
    quint32 nextWindowNumber_ = 100;
    qint32 frontmostPID_ = 0;
    // Counts the changes of what the workspace's records of the running
    // applications hold, apart from which one is in front (SimWorkspace).
    quint64 applicationChanges_ = 0;
    struct PendingActivation {
        qint32 pid = 0;
        double due = 0;
    };
    std::optional<PendingActivation> pendingActivation_;

    // Read without the lock: the event tap asks on every key.
    std::atomic<bool> trusted_ = true;
    int trustPrompts_ = 0;
    std::map<qint32, int> accessibilityCalls_;
    bool screenRecordingPermitted_ = true;
    bool windowNumberAvailable_ = true;
    double defaultMessagingTimeout_ = 6.0;

    WindowCallObserver windowCallObserver_;
    std::map<quint64, ObserverEntry> observers_;
    quint64 nextObserver_ = 1;

    LYNotificationCenter workspaceCenter_;
    std::unique_ptr<SimAccessibility> accessibility_;
    std::unique_ptr<SimAlerts> alerts_;
    std::unique_ptr<SimAutomation> automation_;
    std::unique_ptr<SimBundles> bundles_;
    std::unique_ptr<SimCompositor> compositor_;
    std::unique_ptr<SimDisplays> displaysService_;
    std::unique_ptr<SimDock> dock_;
    std::unique_ptr<SimEventTap> eventTap_;
    std::unique_ptr<SimHotKeys> hotKeys_;
    std::unique_ptr<SimSystemSwitcher> systemSwitcher_;
    std::unique_ptr<SimHttpClient> http_;
    std::unique_ptr<SimLoginItem> loginItem_;
    std::unique_ptr<SimMediaRemote> mediaRemote_;
    std::unique_ptr<SimOwnWindows> ownWindows_;
    std::unique_ptr<SimPreferences> preferences_;
    std::unique_ptr<SimScreenCapture> screenCapture_;
    std::unique_ptr<SimSession> session_;
    std::unique_ptr<SimSpaces> spaces_;
    std::unique_ptr<SimSystemSettings> systemSettings_;
    std::unique_ptr<SimTrackpad> trackpad_;
    std::unique_ptr<SimWindowServer> windowServer_;
    std::unique_ptr<SimWindowServerEvents> windowServerEvents_;
    std::unique_ptr<SimWorkspace> workspace_;
};
