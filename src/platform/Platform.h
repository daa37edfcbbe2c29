#pragma once

// The registry of platform services. The program installs the simulated
// desktop and the host services at start; each test installs a fresh set.
// Features reach the system only through these references.

class Accessibility;
class Alerts;
class Automation;
class Bundle;
class Bundles;
class Compositor;
class Displays;
class EventTap;
class HotKeys;
class HttpClient;
class InstanceChannel;
class LoginItem;
class MediaRemote;
class OwnWindows;
class Pasteboard;
class Preferences;
class Processes;
class ScreenCapture;
class Session;
class Spaces;
class SymbolicHotKeys;
class Trackpad;
class Updates;
class WindowServer;
class WindowServerEvents;
class Workspace;

struct LYPlatformServices {
    Accessibility *accessibility = nullptr;
    Alerts *alerts = nullptr;
    Automation *automation = nullptr;
    Bundle *bundle = nullptr;
    Bundles *bundles = nullptr;
    Compositor *compositor = nullptr;
    Displays *displays = nullptr;
    EventTap *eventTap = nullptr;
    HotKeys *hotKeys = nullptr;
    HttpClient *http = nullptr;
    InstanceChannel *instanceChannel = nullptr;
    LoginItem *loginItem = nullptr;
    MediaRemote *mediaRemote = nullptr;
    OwnWindows *ownWindows = nullptr;
    Pasteboard *pasteboard = nullptr;
    Preferences *preferences = nullptr;
    Processes *processes = nullptr;
    ScreenCapture *screenCapture = nullptr;
    Session *session = nullptr;
    Spaces *spaces = nullptr;
    SymbolicHotKeys *symbolicHotKeys = nullptr;
    Trackpad *trackpad = nullptr;
    Updates *updates = nullptr;
    WindowServer *windowServer = nullptr;
    WindowServerEvents *windowServerEvents = nullptr;
    Workspace *workspace = nullptr;
};

// The installed services. Asking for one that was not installed aborts with
// its name: a wiring fault, not a runtime condition.
class LYPlatformRegistry {
  public:
    Accessibility &accessibility() const;
    Alerts &alerts() const;
    Automation &automation() const;
    Bundle &bundle() const;
    Bundles &bundles() const;
    Compositor &compositor() const;
    Displays &displays() const;
    EventTap &eventTap() const;
    HotKeys &hotKeys() const;
    HttpClient &http() const;
    InstanceChannel &instanceChannel() const;
    LoginItem &loginItem() const;
    MediaRemote &mediaRemote() const;
    OwnWindows &ownWindows() const;
    Pasteboard &pasteboard() const;
    Preferences &preferences() const;
    Processes &processes() const;
    ScreenCapture &screenCapture() const;
    Session &session() const;
    Spaces &spaces() const;
    SymbolicHotKeys &symbolicHotKeys() const;
    Trackpad &trackpad() const;
    Updates &updates() const;
    WindowServer &windowServer() const;
    WindowServerEvents &windowServerEvents() const;
    Workspace &workspace() const;

    LYPlatformServices services;
};

LYPlatformRegistry &LYPlatform();
void LYInstallPlatform(const LYPlatformServices &services);
