#pragma once

#include "platform/InputEvent.h"
#include "platform/LYAXElement.h"
#include "platform/Workspace.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

class SimDesktop;
class SimWindow;
struct SimWindowSpec;

// What a test says about an application it launches.
struct SimApplicationSpec {
    QString bundleID{};
    QString name{};
    QString path{};                     // empty: "/Applications/<name>.app"
    std::optional<double> launchDate{}; // empty: the wall clock at launch
    LYActivationPolicy activationPolicy = LYActivationPolicy::Regular;
    bool finishedLaunching = true;
    QColor color{}; // its icon's (and pictures') colour; invalid: one made from the bundle identifier
    bool hasIcon = true;
    bool hasLaunchDate = true; // false: the system tells none, as for some processes
};

// One running application of the simulated world with its windows and its
// behaviour towards Accessibility. Thread-safe like the whole desktop.
class SimApplication {
  public:
    SimApplication(SimDesktop &desktop, qint32 pid, const SimApplicationSpec &spec);

    qint32 pid() const { return pid_; }
    QString bundleID() const { return bundleID_; }
    QColor color() const { return color_; }
    LYAXElement element() const; // a fresh handle on the application element

    // Opens a window in front of the others of its level, in the current
    // Space of the display holding most of it; an Accessibility window
    // becomes focused and main.
    SimWindow &addWindow(const SimWindowSpec &spec);
    // Focused and main window, without raising it. Another application's
    // window stands for focus caught passing between processes.
    void focus(SimWindow &window);
    void clearFocus();                  // no focused or main window
    void setFocusInsideWindow(bool on); // the focused element is a text area of the focused window

    void activate(); // to the front, as the user clicking it
    // How the application answers the workspace's requests to come forward:
    // it declines them, or it accepts and comes forward only after a delay
    // (uptime; what reads the frontmost application then sees it).
    void setRefusesActivation(bool refuses);
    void setActivationDelay(double seconds);
    void setActivationPolicy(LYActivationPolicy policy);
    void hide();
    void unhide();
    void finishLaunching(); // posts did-launch
    void quit();
    // A key down that reached it while in front answers as the menus of every
    // application do: ⌘W closes its key window when that has a close button,
    // ⌘Q quits it (not the Finder, which has no Quit). Other keys do nothing.
    void keyDown(const InputEvent &event);
    bool isHidden() const;
    bool isTerminated() const;

    // Behaviour of the application towards Accessibility.
    // Every call on its elements takes this long; longer than the element's
    // messaging time-out answers -25204 once the time-out has passed.
    void setLatency(double seconds);
    void setAttributeError(const QString &attribute, int error); // application element; 0 clears
    void setMultipleReadSupported(bool supported);
    void setEnhancedUserInterface(std::optional<bool> value); // nullopt: attribute absent
    std::optional<bool> enhancedUserInterface() const;

    // Spies: Accessibility writes of an application attribute.
    int writeCount(const QString &attribute) const;

    // The icon of an application in this world: a tile of its colour with
    // the first letter of its name (none for an empty name).
    static QImage tileIcon(const QColor &color, const QString &name = {});
    // The colour of an application launched from spec.
    static QColor colorOf(const SimApplicationSpec &spec);
    // Its icon: the tile of its colour and name; null when it has none.
    static QImage iconOf(const SimApplicationSpec &spec);

  private:
    friend class SimDesktop;
    friend class SimDock;
    friend class SimAccessibility;
    friend class SimSystemSettings;
    friend class SimWindow;
    friend class SimWindowServer;
    friend class SimWorkspace;
    friend struct SimWorldState;

    LYRunningApplication recordLocked() const;

    SimDesktop &desktop_;
    qint32 pid_;
    QString bundleID_, name_, path_;
    std::optional<double> launchDate_;
    QColor color_;
    QImage icon_;
    LYActivationPolicy activationPolicy_;
    bool finishedLaunching_;
    bool hidden_ = false;
    bool terminated_ = false;
    quint32 focusedWindow_ = 0;
    quint32 mainWindow_ = 0;
    bool focusInsideWindow_ = false;
    double latency_ = 0;
    bool refusesActivation_ = false;
    double activationDelay_ = 0;
    bool multipleReadSupported_ = true;
    std::optional<bool> enhancedUserInterface_;
    QMap<QString, int> attributeErrors_;
    QMap<QString, int> writeCounts_;
    std::vector<quint32> windows_; // in opening order
};
