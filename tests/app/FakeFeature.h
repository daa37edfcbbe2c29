/*
 * Stands in for the feature controllers so that tests of the code joining them can set the answers
 * and read back the calls. Queries such as isEnabled return public fields that the test writes
 * directly, commands append a line to the journal, and the setters keep the callbacks they are
 * given so that the test can fire them by hand. FakeFeatures bundles five doubles around one
 * journal. Its set() hands out plain pointers into the bundle, so the bundle has to outlive the
 * feature set and whatever was built from it.
 */
#pragma once

#include "app/LYFeatureController.h"
#include "app/QYFeatureSet.h"

#include <QStringList>
#include <map>

// A feature controller double that answers what the test sets and records
// every call as "<name>.<operation>[(<arguments>)]" in one shared journal, so
// a test can check the order across features.
class FakeFeature : public LYFeatureController {
  public:
    // The journal is held by reference, so the caller keeps ownership and must keep it alive as
    // long as the double.
    FakeFeature(QString name, QStringList &journal) : name_(std::move(name)), journal_(journal) {}

    bool enabled = false;
    bool interacting = false;
    bool suspended = false;
    // Keyed by {keyCode, modifiers}; the value is the text that conflictForKeyCode returns for
    // that pair.
    std::map<std::pair<quint32, quint32>, QString> conflicts;

    // These stay empty until the matching setter runs, so a test has to wire the feature before it
    // fires one.
    Diagnostic onDiagnostic;
    Notice onChange;
    Conflict shortcutConflict;
    Gate gate;
    Gate shouldTrackWindowUse;
    Visibility onVisibilityChanged;
    PreviewFocus onPreviewFocus;
    Notice onWindowGeometryChanged;
    Notice onPresentationSuspended;

    void start() override { note("start"); }
    void stop() override { note("stop"); }
    bool isEnabled() override { return enabled; }
    void toggleEnabled() override { note("toggleEnabled"); }
    bool interactionActive() override { return interacting; }
    void cancel() override { note("cancel"); }
    void setSessionAvailable(bool available) override { note("setSessionAvailable", available); }
    // Only an exact match of both numbers counts, and a missing pair gives nullopt. The lookup
    // leaves no journal line.
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) override {
        const auto found = conflicts.find({keyCode, modifiers});
        return found == conflicts.end() ? std::nullopt : std::optional(found->second);
    }

    void setOnDiagnostic(Diagnostic fn) override { onDiagnostic = std::move(fn); }
    void setOnChange(Notice fn) override { onChange = std::move(fn); }
    void setShortcutConflict(Conflict fn) override { shortcutConflict = std::move(fn); }
    void setGate(Gate fn) override { gate = std::move(fn); }
    void setShouldTrackWindowUse(Gate fn) override { shouldTrackWindowUse = std::move(fn); }
    void setOnVisibilityChanged(Visibility fn) override { onVisibilityChanged = std::move(fn); }
    void setOnPreviewFocus(PreviewFocus fn) override { onPreviewFocus = std::move(fn); }
    void setOnWindowGeometryChanged(Notice fn) override { onWindowGeometryChanged = std::move(fn); }
    void setOnPresentationSuspended(Notice fn) override { onPresentationSuspended = std::move(fn); }

    void dismissOverlay() override { note("dismissOverlay"); }
    void setWindowOverlayActive(bool active) override { note("setWindowOverlayActive", active); }
    void refreshEventRouting() override { note("refreshEventRouting"); }
    void setWindowSwitcherActive(bool active) override { note("setWindowSwitcherActive", active); }
    void setWindowSwitcherPreviewWindow(quint32 window, qint32 pid) override {
        note(QStringLiteral("setWindowSwitcherPreviewWindow(%1,%2)").arg(window).arg(pid));
    }
    bool isPresentationSuspended() override { return suspended; }
    void windowGeometryDidChange() override { note("windowGeometryDidChange"); }

    bool visible = false;
    bool isVisible() override { return visible; }
    void showAll() override { note("showAll"); }
    void showCurrentApplication() override { note("showCurrentApplication"); }
    // Journals the key first, then answers with consumes. The same flag also answers
    // handleGlobalEvent and handlePointerEvent, so setting it changes all three.
    bool handleLocalKey(const InputEvent &key) override {
        note(QStringLiteral("handleLocalKey(%1)").arg(key.keyCode));
        return consumes;
    }
    QWidget *viewForRegions(bool regions, QWidget *) override {
        note("viewForRegions", regions);
        return nullptr;
    }

    bool keyboard = false;
    bool pointer = false;
    bool consumes = false;
    bool needsKeyboard() override { return keyboard; }
    bool handleGlobalEvent(const InputEvent &, quint32 type) override {
        note(QStringLiteral("handleGlobalEvent(%1)").arg(type));
        return consumes;
    }
    void cancelForSecureInput() override { note("cancelForSecureInput"); }
    bool needsPointer() override { return pointer; }
    bool handlePointerEvent(const InputEvent &, quint32 type) override {
        note(QStringLiteral("handlePointerEvent(%1)").arg(type));
        return consumes;
    }
    void preparePointerDown(QPointF location) override {
        // arg() writes a whole double without decimals, so QPointF(3, 4) is journalled as
        // "preparePointerDown(3,4)".
        note(QStringLiteral("preparePointerDown(%1,%2)").arg(location.x()).arg(location.y()));
    }
    void observePointerDown(QPointF location, quint64 timestamp) override {
        note(QStringLiteral("observePointerDown(%1,%2,%3)")
                 .arg(location.x())
                 .arg(location.y())
                 .arg(timestamp));
    }

  private:
    void note(const QString &operation) { journal_.append(name_ + QLatin1Char('.') + operation); }
    // Turns the flag into text and passes it on: ("stop", true) would become "stop(1)", and the
    // other overload puts the name in front.
    void note(const QString &operation, bool value) {
        note(operation + (value ? QStringLiteral("(1)") : QStringLiteral("(0)")));
    }

    QString name_;
    QStringList &journal_;
};

// The five features as doubles, journalled as AS, QL, FD, WS and DP.
struct FakeFeatures {
    // Declared before the doubles that refer to it, so it is built first and destroyed last.
    QStringList journal;
    FakeFeature appSwitcher{QStringLiteral("AS"), journal};
    FakeFeature quickLayout{QStringLiteral("QL"), journal};
    FakeFeature focusDimmer{QStringLiteral("FD"), journal};
    FakeFeature windowSwitcher{QStringLiteral("WS"), journal};
    FakeFeature dockPreview{QStringLiteral("DP"), journal};

    QYFeatureSet set() {
        return QYFeatureSet{&appSwitcher, &quickLayout, &focusDimmer, &windowSwitcher, &dockPreview};
    }
};
