#pragma once

#include "base/Dispatch.h"
#include "base/LYError.h"
#include "catalog/LYWindowItem.h"
#include "platform/LYAXElement.h"
#include "quicklayout/QLGeometry.h"
#include "quicklayout/QLHotkeys.h"
#include "quicklayout/QLPreviousStack.h"
#include "quicklayout/QLRequestQueue.h"
#include "quicklayout/QLStore.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct QLApplyResult;
class LYRegionTemplatePicker;
class QLPageView;
class QLPanel;
class QLRegionEditor;
class QWidget;

// The quick layout: global hot keys that move and resize the focused window of
// any application (or of this program) into one of 24 named places or into a
// custom region. A press passes the gates, waits in a queue of at most eight
// while an action is in flight, is planned on main and written on the serial
// queue "local.lanye.quick-layout", one action at a time; the completion logs
// the outcome, remembers the frame before for "previous" and tells the shell
// that a window's geometry changed. Its two workspace pages list the places
// and the custom regions with their hot keys; the region editor samples a
// region from a window and edits regions and hot keys, and every sheet and
// alert of it is attached to the workspace window (the host). Main thread
// only, except the worker.
class LYQuickLayout {
  public:
    static inline const QString kQueueLabel = QStringLiteral("local.lanye.quick-layout");

    // Loads the store at path; nothing is registered yet.
    explicit LYQuickLayout(const QString &path);
    // Stops first.
    ~LYQuickLayout();
    LYQuickLayout(const LYQuickLayout &) = delete;
    LYQuickLayout &operator=(const LYQuickLayout &) = delete;

    // Set by the shell; an empty one is absent.
    // What else uses a key code with Carbon modifiers.
    std::function<std::optional<QString>(quint32 keyCode, quint32 modifiers)> shortcutConflict;
    // Asked before every action; false drops the press.
    std::function<bool()> canApply;
    // Every status line.
    std::function<void(const QString &line)> onDiagnostic;
    // After an action moved or resized a window.
    std::function<void()> onWindowGeometryChanged;

    // --- store
    const QLStore &store() const { return store_; }
    bool saveDB(const QJsonObject &document, LYError *error) { return store_.saveDB(document, error); }
    QJsonObject copyDB() const { return store_.copyDB(); }
    QString label(const QString &key) const { return store_.label(key); }
    // To the status lines of both pages and to onDiagnostic.
    void log(const QString &text);

    // --- hot keys
    // Registers the stored bindings once (a second call does nothing); a
    // binding taken by another feature or by a reserved command stays inactive
    // with its reason in errors().
    void start();
    // Unregisters everything and drops the waiting presses; an action in
    // flight still completes and logs.
    void stop();
    bool started() const { return started_; }
    // "已分配给窗口布局“%1”。" for the first binding with this combination.
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) const;
    // Commits a changed copy of the document that holds the key's new binding
    // (or none, to clear it): validated, checked against the reserved
    // commands, the other features and the other bindings, registered before
    // the file is written, and taken back when the write fails. Success
    // refreshes the rows.
    bool commit(const QJsonObject &document, const std::optional<QJsonObject> &binding, const QString &key,
                LYError *error);
    const QLHotkeys &hotkeys() const { return hotkeys_; }
    const QMap<QString, QString> &errors() const { return hotkeys_.errors; }

    // --- apply
    // An action id or region id pressed: applied to the focused window of the
    // front application, queued while another action is in flight.
    void trigger(const QString &id);
    bool applying() const { return applying_; }
    const QLRequestQueue &pendingRequests() const { return requests_; }
    const QLPreviousStack &previous() const { return previous_; }

    // --- pages
    // Builds the page of the named places (false) or of the custom regions
    // (true) for the host window, which every sheet and alert is attached to.
    QWidget *viewForRegions(bool regions, QWidget *host);
    // Refreshes the rows of the pages built so far from the document in force.
    void reloadRows();
    // The key button's title for an action or region id.
    QString bindingText(const QString &id) const;
    // A message as a sheet on the open editor or picker, else on the host;
    // without a host, a status line.
    void alert(const QString &text);
    // The delete button: after confirmation, the region and its hot key go.
    void remove(const QString &id);

    // --- region editor
    // "从现有窗口新建布局…": the template picker on the host, after the
    // Accessibility check. Nothing while an editor or the picker is open.
    void capture();
    // The picked window, read again, becomes a new region in the full
    // editor; a window gone or no longer standard leaves the picker open.
    void useCaptureItem(const LYWindowItemRef &item);
    // A row's key button: the region editor for a region, the hot-key editor
    // for a named place. Nothing while an editor or the picker is open.
    void edit(const QString &id);
    // Closes the picker or the editor and drops the draft.
    void cancelEditor();
    // Validates the editor's input and commits it with its hot key.
    void saveEditor();
    // The open editor or picker panel; null when none is open.
    QLPanel *editor() const;
    bool editorVisible() const;
    QLRegionEditor *regionEditor() const;
    const QString &editingID() const { return editingID_; }
    const std::optional<QJsonObject> &draft() const { return draft_; }
    LYRegionTemplatePicker *capturePicker() const { return capturePicker_.get(); }

  private:
    void registerStored(const QString &key, const QJsonObject &binding);
    std::optional<QString> refusal(const QJsonObject &binding, const QString &key) const;
    void applyLocal(const QString &id, const std::optional<QJsonObject> &region,
                    const QList<QLScreenRecord> &screens);
    void completed(const QString &id, qint32 pid, const QLApplyResult &result);
    void drainRequests(const LYAXElement &window);
    void geometryChanged();
    void openEditor(bool full);
    void closeEditor(bool dropDraft);
    bool editRegion(QJsonObject &document);

    QLStore store_;
    QLHotkeys hotkeys_;
    QLPreviousStack previous_;
    QLRequestQueue requests_;
    LYAXElement queuedExpectedWindow_;
    // The pages and sheets are the host's; they may go first.
    QPointer<QWidget> host_;
    QPointer<QLPageView> presets_;
    QPointer<QLPageView> regions_;
    QPointer<QLPanel> editor_;
    QString editingID_;
    std::optional<QJsonObject> draft_;
    std::unique_ptr<LYRegionTemplatePicker> capturePicker_;
    // The last picker closed, kept until the next opens: it may be closing
    // from inside one of its own callbacks.
    std::unique_ptr<LYRegionTemplatePicker> closedPicker_;
    bool started_ = false;
    bool applying_ = false;
    // Completions that land after the controller went are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last: destroying it drops work not started and waits for the running one.
    LYSerialQueue queue_{kQueueLabel};
};
