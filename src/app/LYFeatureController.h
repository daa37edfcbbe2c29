#pragma once

#include "platform/InputEvent.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the shell uses alike on every feature controller. Features never refer
// to one another or to the delegate: the delegate sets these callbacks and is
// the only place where one feature's state is consulted for another.
//
// Not every feature has every operation; an operation a feature lacks keeps
// the neutral default here (answers NO or nothing, does nothing). Main thread
// only: features call their callbacks on main, the app switcher from its
// event-tap callback.
class LYFeatureController {
  public:
    using Diagnostic = std::function<void(const QString &line)>;
    using Notice = std::function<void()>;
    using Gate = std::function<bool()>;
    using Conflict = std::function<std::optional<QString>(quint32 keyCode, quint32 modifiers)>;
    using Visibility = std::function<void(bool visible)>;
    using PreviewFocus = std::function<void(quint32 windowNumber, qint32 processID)>;

    virtual ~LYFeatureController() = default;

    // Begins the feature's work; nothing visible while it is disabled.
    virtual void start() = 0;
    // Ends its work and gives back every system resource it took.
    virtual void stop() = 0;

    virtual bool isEnabled() { return false; }
    virtual void toggleEnabled() {}
    // The user is in the middle of using it (app bar held, panel visible or opening).
    virtual bool interactionActive() { return false; }
    // Closes the panel and ends the interaction at once; harmless when idle.
    // The app switcher's counterpart is dismissOverlay().
    virtual void cancel() {}
    virtual void setSessionAvailable(bool available) { (void)available; }
    // What in this feature already uses the combination (Carbon modifiers).
    virtual std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) {
        (void)keyCode;
        (void)modifiers;
        return std::nullopt;
    }
    virtual QWidget *embeddedViewForWindow(QWidget *host) {
        (void)host;
        return nullptr;
    }
    // A feature's further pages of the workspace window: the quick layout's
    // whole-screen layouts (false) and custom regions (true). A new view on
    // every call.
    virtual QWidget *viewForRegions(bool regions, QWidget *host) {
        (void)regions;
        (void)host;
        return nullptr;
    }

    // Callbacks the delegate sets once at launch.
    virtual void setOnDiagnostic(Diagnostic fn) { (void)fn; }
    virtual void setOnChange(Notice fn) { (void)fn; }
    virtual void setShortcutConflict(Conflict fn) { (void)fn; }
    // The feature's gate: canPresent, canApply or canProceed.
    virtual void setGate(Gate fn) { (void)fn; }
    // The window switcher's window-use history asks it before recording.
    virtual void setShouldTrackWindowUse(Gate fn) { (void)fn; }
    virtual void setOnVisibilityChanged(Visibility fn) { (void)fn; }
    virtual void setOnPreviewFocus(PreviewFocus fn) { (void)fn; }
    // Quick layout: it has written a window's frame.
    virtual void setOnWindowGeometryChanged(Notice fn) { (void)fn; }
    // Focus dimmer: it suspended its presentation (Mission Control, session lost).
    virtual void setOnPresentationSuspended(Notice fn) { (void)fn; }

    // Feature-specific operations the coordination uses.
    // App switcher: close the app bar; stand aside while the window switcher
    // owns the overlay; re-evaluate which input the event tap must intercept.
    virtual void dismissOverlay() {}
    virtual void setWindowOverlayActive(bool active) { (void)active; }
    virtual void refreshEventRouting() {}
    // Focus dimmer: a switcher overlay shows; the window it previews stays
    // undimmed; its presentation is suspended (sleep, Mission Control).
    virtual void setWindowSwitcherActive(bool active) { (void)active; }
    virtual void setWindowSwitcherPreviewWindow(quint32 windowNumber, qint32 processID) {
        (void)windowNumber;
        (void)processID;
    }
    virtual bool isPresentationSuspended() { return false; }
    // Another window was moved or resized by the quick layout: re-plan.
    virtual void windowGeometryDidChange() {}

    // Window switcher: its window picker is shown; open it on the windows of
    // all applications or of the front one, as a menu command does.
    virtual bool isVisible() { return false; }
    virtual void showAll() {}
    virtual void showCurrentApplication() {}
    // Window switcher and Dock preview: a key of the program's own windows,
    // as a virtual key code with event flags; true when used.
    virtual bool handleLocalKey(const InputEvent &key) {
        (void)key;
        return false;
    }

    // What the event hub routes to the other features (called from inside
    // the tap callback; a true answer from a handler consumes the event).
    // Window switcher: wants the keyboard; a key event for it; secure input began.
    virtual bool needsKeyboard() { return false; }
    virtual bool handleGlobalEvent(const InputEvent &event, quint32 type) {
        (void)event;
        (void)type;
        return false;
    }
    virtual void cancelForSecureInput() {}
    // Dock preview: wants the pointer; a pointer event for it.
    virtual bool needsPointer() { return false; }
    virtual bool handlePointerEvent(const InputEvent &event, quint32 type) {
        (void)event;
        (void)type;
        return false;
    }
    // Focus dimmer: a left button went down. The preparation runs inside the
    // tap callback, the observation one main-queue turn later.
    virtual void preparePointerDown(QPointF location) { (void)location; }
    virtual void observePointerDown(QPointF location, quint64 timestamp) {
        (void)location;
        (void)timestamp;
    }
};
