/*
 * Builds the interface's objects in a fixed order and joins them with callbacks, so that they need
 * not know each other. Control comes in through the commands, the shortcuts and the delegate's
 * hooks, and goes out to the page, the storing, the profile manager or the workspace window. The
 * callbacks capture the assembly and look its members up when called, which lets an early object
 * refer to one built later. The operations share the busy flag in the shell state. The destructor
 * first cuts the delegate's callbacks, because the delegate's objects live longer than the
 * assembly.
 */
#include "app/QYWorkspaceAssembly.h"

#include "app/LYFeatureController.h"
#include "app/LYUpdateController.h"
#include "app/QYAboutPage.h"
#include "app/QYFeatureSet.h"
#include "app/QYFeatureWiring.h"
#include "app/QYHelpWindow.h"
#include "app/QYMainMenu.h"
#include "app/QYOverlayCoordinator.h"
#include "app/QYPermissionStatus.h"
#include "app/QYRestoreOrchestrator.h"
#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "app/QYStatusItem.h"
#include "app/QYWindowShortcuts.h"
#include "app/QYWorkspaceHooks.h"
#include "app/QYWorkspaceToolbar.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcher.h"
#include "dockpreview/LYDockPreviewPage.h"
#include "layouts/QYEngine.h"
#include "layouts/QYEngineCapture.h"
#include "layouts/QYProfileManager.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "layouts/QYSettingsController.h"
#include "layouts/QYWindowStoring.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYApplicationHiding.h"
#include "ui/QYLabel.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYSymbolView.h"
#include "ui/QYWheelNeedsFocus.h"
#include "windowswitcher/LYWindowSwitcherPage.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

namespace {

// A missing feature gives an empty command rather than one that does nothing when called. The
// command keeps the bare pointer, so the feature must live as long as the command.
QYMenuCommands::Command toggle(LYFeatureController *feature) {
    if (!feature)
        return {};
    return [feature] { feature->toggleEnabled(); };
}

bool enabled(LYFeatureController *feature) {
    return feature && feature->isEnabled();
}

// The process activates itself and ignores which application is in front; the storing gets this
// function as its activateApplication hook.
void activateOwnApplication() {
    Workspace &workspace = LYPlatform().workspace();
    workspace.activate(workspace.processIdentifier(), LYActivateIgnoringOtherApps);
}

} // namespace

QYWorkspaceAssembly::QYWorkspaceAssembly(QYWorkspaceContext context)
    : context_(std::move(context)), wheelRule_(std::make_unique<QYWheelNeedsFocus>()),
      capture_(std::make_unique<QYEngineCapture>(context_.engine)) {
    // Must come first: the status item and the main menu are handed commands_, and
    // installShortcuts() copies two of its entries.
    fillCommands();
    // The status item is made with the menus, before the window.
    statusItem_ = std::make_unique<QYStatusItem>(commands_, [this] { return statusMenuState(); });
    // The page precedes the storing and the workspace window because both constructors take
    // *page_. The profile manager reaches it only through hooks, but those dereference page_
    // without a test.
    buildPage();
    buildStoring();
    buildProfileManager();
    buildWorkspace();
    installShortcuts();
    // Follows buildWorkspace() because most of these hooks use workspace_, page_ or profiles_
    // without a null test; the delegate must not find them filled any earlier.
    fillHooks();
    hiding_ = std::make_unique<QYApplicationHiding>();
    // The first refresh waits until every object the page's hooks can reach exists.
    page_->refresh();
}

QYWorkspaceAssembly::~QYWorkspaceAssembly() {
    // The delegate outlives the interface: nothing may reach it any more.
    context_.hooks = {};
    context_.state.editorOpen = nullptr;
    context_.state.hasSheet = nullptr;
    context_.state.hasModalWindow = nullptr;
    // Held by a raw pointer, so it is deleted by hand; deleting null is harmless if quick start
    // was never opened. The members are still alive at this point, including workspace_, which the
    // window's onClose uses.
    delete helpWindow_;
}

// ---- building

void QYWorkspaceAssembly::fillCommands() {
    // Makes a command bound to one page number. workspace_ does not exist yet while the commands
    // are filled; showSection() looks it up when the command runs.
    const auto section = [this](int n) { return [this, n] { showSection(n); }; };
    QYFeatureSet &features = context_.features;
    commands_.about = section(QYWorkspaceWindow::About);
    if (LYUpdateController *updates = context_.updateController)
        commands_.checkForUpdates = [updates] { updates->checkForUpdates(); };
    commands_.quickStart = [this] { quickStart(); };
    commands_.showSwitcher = section(QYWorkspaceWindow::Applications);
    commands_.showMain = section(QYWorkspaceWindow::Layouts);
    commands_.showFocus = section(QYWorkspaceWindow::Focus);
    // The workspace ignores the general settings while an operation runs.
    commands_.settings = section(QYWorkspaceWindow::Settings);
    commands_.showWindowSwitcherSettings = section(QYWorkspaceWindow::WindowSwitcher);
    commands_.showDockSettings = section(QYWorkspaceWindow::Dock);
    commands_.showLogs = [this] { showLogs(); };
    if (LYAppSwitcher *switcher = context_.appSwitcher)
        commands_.previewSwitcher = [switcher] { switcher->appBar().showPreview(); };
    // storing_ is still null here and the lambda does not test it, so the command may run only
    // once buildStoring() is done.
    commands_.storeAll = [this] { storing_->storeAll(); };
    commands_.menuAction = [this](const QString &action) {
        if (context_.performAction)
            context_.performAction(action);
    };
    QYFeatureWiring::wireWindowCommands(commands_, features, context_.state);
    commands_.toggleAppSwitcher = toggle(features.appSwitcher);
    // The status menu's toggle takes the page's path: it refuses a trigger in use.
    if (LYWindowSwitcherPage *page = context_.windowSwitcherPage)
        commands_.toggleWindowSwitcher = [page] { page->toggleEnabled(); };
    else
        commands_.toggleWindowSwitcher = toggle(features.windowSwitcher);
    // The page's checkbox road, with the same refusals.
    if (LYDockPreviewPage *page = context_.dockPreviewPage)
        commands_.toggleDockPreview = [page] { page->toggleEnabled(); };
    else
        commands_.toggleDockPreview = toggle(features.dockPreview);
    commands_.toggleFocus = toggle(features.focusDimmer);
    commands_.hide = [this] { hideApplication(); };
    // A copy, possibly empty. installShortcuts() passes it on, and the shortcut tests it before
    // calling.
    commands_.terminate = context_.terminate;
}

void QYWorkspaceAssembly::buildPage() {
    QYSavedLayoutsPage::Hooks hooks;
    hooks.currentDisplays = [] { return QYEngine::currentDisplays(); };
    hooks.busy = [this] { return busy(); };
    // The page is built before the storing, so a question asked in between answers false. The
    // workspace_ tests further down cover the same gap for the window.
    hooks.pickingWindow = [this] { return storing_ && storing_->pickingWindow(); };
    if (QYRestoreOrchestrator *restore = context_.restore)
        hooks.restoreSelected = [this, restore] {
            // The selection is read when the user asks, not when the hook is made, so the restore
            // gets the profile selected at that moment.
            restore->restore(page_->selectedProfile(), 0, QStringLiteral("manual"));
        };
    hooks.activateProfile = [this] { profiles_->activateProfile(); };
    hooks.storeActiveWindow = [this] { storing_->storeActiveWindow(); };
    hooks.editRecord = [this] { profiles_->editRecord(); };
    hooks.deleteRecord = [this] { profiles_->deleteRecord(); };
    hooks.enableSettingsNavigation = [this] {
        if (workspace_)
            workspace_->enableSettingsNavigation();
    };
    hooks.refreshPermission = context_.refreshPermission;
    hooks.settingsChanged = [this] {
        if (workspace_)
            workspace_->settingsChanged();
    };
    page_ = std::make_unique<QYSavedLayoutsPage>(context_.engine, std::move(hooks));
}

void QYWorkspaceAssembly::buildStoring() {
    QYWindowStoring::Hooks hooks;
    QYShellState &state = context_.state;
    hooks.busy = [this] { return busy(); };
    // Writes the one flag that busy() reads. The page, the profile manager, the workspace window
    // and the status menu therefore all see a running storing operation through the same value.
    hooks.setBusy = [&state](bool busy) { state.busy = busy; };
    hooks.sessionActive = [&state] { return state.sessionActive; };
    // The profile manager is built in the next step and is not tested for null, so this hook must
    // not be called from the storing's constructor.
    hooks.editorVisible = [this] { return profiles_->editorVisible(); };
    hooks.cancelSwitchingOverlays = [this] { cancelSwitchingOverlays(); };
    hooks.freezeSettings = [this] { workspace_->freezeSettings(); };
    if (QYRestoreOrchestrator *restore = context_.restore)
        hooks.resumePendingDisplay = [restore] { restore->resumePendingDisplay(); };
    hooks.activateApplication = activateOwnApplication;
    QYShellAlerts &alerts = context_.alerts;
    // Capturing this local reference is sound: the lambda refers to the delegate's alerts object
    // itself, which outlives the assembly, and not to a variable of this function.
    hooks.ensurePermission = [&alerts] { return alerts.ensurePermission(); };
    hooks.message = [&alerts](const QString &title, const QString &detail) { alerts.message(title, detail); };
    hooks.confirm = [&alerts](const QString &title, const QString &detail) {
        return alerts.confirm(title, detail);
    };
    hooks.log = [this](const QString &text) { context_.log.log(text); };
    storing_ = std::make_unique<QYWindowStoring>(context_.engine, *capture_, context_.workQueue, *page_,
                                                 std::move(hooks));
}

void QYWorkspaceAssembly::buildProfileManager() {
    QYProfileManager::Hooks hooks;
    QYShellAlerts &alerts = context_.alerts;
    hooks.busy = [this] { return busy(); };
    hooks.selectedProfileIndex = [this] { return page_->selectedProfileIndex(); };
    hooks.selectedRuleRows = [this] {
        QList<int> rows;
        for (const QModelIndex &index : page_->recordTable()->selectionModel()->selectedRows())
            rows << index.row();
        // Qt promises no order for selectedRows(), so the rows are put in ascending order: a
        // selection reported as 4, 1, 3 is returned as 1, 3, 4.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    hooks.clearRuleSelection = [this] { page_->recordTable()->clearSelection(); };
    hooks.refresh = [this] { page_->refresh(); };
    hooks.cancelSwitchingOverlays = [this] { cancelSwitchingOverlays(); };
    hooks.message = [&alerts](const QString &title, const QString &detail) { alerts.message(title, detail); };
    hooks.confirm = [&alerts](const QString &title, const QString &detail) {
        return alerts.confirm(title, detail);
    };
    hooks.log = [this](const QString &text) { context_.log.log(text); };
    hooks.activateDisplayProfile = QYEngine::activateDisplayProfile;
    // Without a restore orchestrator these three hooks stay empty, so the profile manager has to
    // cope with unset ones.
    if (QYRestoreOrchestrator *restore = context_.restore) {
        hooks.scheduleDisplayRestore = [restore](bool afterWake) {
            restore->scheduleDisplayRestore(afterWake);
        };
        hooks.resumePendingDisplay = [restore] { restore->resumePendingDisplay(); };
        hooks.adoptCurrentFingerprint = [restore] {
            // The displays are read at the moment of the call, so the fingerprint stored as the
            // last one describes the arrangement present then, not the one at launch.
            restore->setLastFingerprint(QYEngine::fingerprintForDisplays(QYEngine::currentDisplays()));
        };
    }
    if (QYSettingsController *settings = context_.settings)
        hooks.reloadHotkeys = [settings] { settings->reloadHotkeys(); };
    // workspace_ is built after the profile manager, so the answer is null until then.
    hooks.window = [this]() -> QWidget * { return workspace_ ? workspace_->window() : nullptr; };
    profiles_ = std::make_unique<QYProfileManager>(context_.engine, std::move(hooks));
}

void QYWorkspaceAssembly::buildWorkspace() {
    QYFeatureSet &features = context_.features;
    QYWorkspaceWindow::Pages pages;
    // Runs before the assignments below, so where both set the same page, the one made here in the
    // assembly wins.
    QYFeatureWiring::wirePages(pages, features);
    // The switcher keeps its views alive, also while the window shows them.
    if (LYAppSwitcher *switcher = context_.appSwitcher) {
        pages.applications = [switcher](QWidget *host) { return switcher->embeddedViewForWindow(host); };
        pages.switcherPreferences = [switcher] { return switcher->preferencesView(); };
    }
    // The page keeps its view alive, also while the window shows it.
    if (LYWindowSwitcherPage *page = context_.windowSwitcherPage)
        pages.windowSwitcher = [page](QWidget *host) { return page->embeddedViewForWindow(host); };
    if (LYDockPreviewPage *page = context_.dockPreviewPage)
        pages.dockPreview = [page](QWidget *host) { return page->embeddedViewForWindow(host); };
    if (QYSettingsController *settings = context_.settings)
        pages.settings = [settings](QWidget *host, QWidget *additional) {
            return settings->embeddedViewForWindow(host, additional);
        };
    if (LYUpdateController *updates = context_.updateController)
        pages.about = [this, updates](QWidget *) {
            // The page is made when the workspace window calls this factory. aboutPage_ is null
            // until then, and stays null without an update controller, which is why its users test
            // it first. The assembly keeps only the pointer and never deletes the page.
            aboutPage_ = new QYAboutPage(*updates);
            return aboutPage_;
        };

    QYWorkspaceWindow::Hooks hooks;
    hooks.busy = [this] { return busy(); };
    hooks.attachedSheet = [this] { return attachedSheet(); };
    hooks.cancelSwitchingOverlays = [this] { cancelSwitchingOverlays(); };
    // features refers to the delegate's structure, so the switcher is looked up at each question;
    // a missing one counts as not visible.
    hooks.windowSwitcherPickerVisible = [&features] {
        return features.windowSwitcher && features.windowSwitcher->isVisible();
    };
    hooks.clearFeedbackCopyStatus = [this] {
        if (aboutPage_)
            aboutPage_->clearFeedbackCopyStatus();
    };
    hooks.showStatusItem = [this] { statusItem_->setVisible(); };
    hooks.quickStart = [this] { quickStart(); };
    hooks.renameProfile = [this] { profiles_->renameProfile(); };
    hooks.deleteProfile = [this] { profiles_->deleteProfile(); };
    hooks.importBackup = [this] { profiles_->importBackup(); };
    hooks.exportBackup = [this] { profiles_->exportBackup(); };
    hooks.runLogText = [this] { return context_.log.text(); };

    LYUpdateController *updates = context_.updateController;
    // The lambda holds its own copy of the pointer, which may be null; the update entry is then
    // reported as unavailable.
    QMenuBar *menuBar =
        QYMainMenu::make(commands_, [updates] { return updates && updates->canCheckForUpdates(); });
    // The toolbar's one surviving item: its button goes onto the layouts page.
    QAbstractButton *saveButton =
        QYWorkspaceToolbar::itemForItemIdentifier(QStringLiteral("save"), commands_).button;
    // The window is handed the page by reference. Members are destroyed in reverse order of
    // declaration, so workspace_ goes before page_; keep that order in the class.
    workspace_ =
        std::make_unique<QYWorkspaceWindow>(*page_, saveButton, menuBar, std::move(pages), std::move(hooks));
    // A separate step after the assignment, so that a hook called from it that goes through
    // workspace_ finds the finished window.
    workspace_->makeUnifiedShell();
}

void QYWorkspaceAssembly::installShortcuts() {
    shortcuts_ = std::make_unique<QYWindowShortcuts>();
    QYFeatureWiring::wireLocalKeys(*shortcuts_, context_.features);
    if (LYAppSwitcher *switcher = context_.appSwitcher)
        shortcuts_->appSwitcherPreviewKey = [switcher](const InputEvent &key) {
            // The type test comes first, so the app bar is asked about key-down events only, and
            // other types are never consumed here.
            return key.type == LYEventKeyDown && switcher->appBar().handlePreviewKey(key.keyCode);
        };
    // These are copies taken now; a later change to commands_ would not reach the shortcuts.
    shortcuts_->settings = commands_.settings;
    shortcuts_->terminate = commands_.terminate;
    // The local key-down monitor: every key of the own windows passes here
    // before the main menu and the key window.
    qApp->installEventFilter(shortcuts_.get());
}

void QYWorkspaceAssembly::fillHooks() {
    // Fills the delegate's structure entry by entry and leaves makeUserInterface as it was. The
    // lambdas stay valid until the destructor empties the structure.
    QYWorkspaceHooks &hooks = context_.hooks;
    hooks.showSection = [this](int section) { showSection(section); };
    hooks.refresh = [this] { page_->refresh(); };
    hooks.freezeSettings = [this] { workspace_->freezeSettings(); };
    hooks.saveMainWindowFrame = [this] { workspace_->saveMainWindowFrame(); };
    hooks.workspaceVisible = [this] { return workspace_->window()->isVisible(); };
    hooks.showPermission = [this](const QYPermissionStatus &status) { showPermission(status); };
    hooks.logAppended = [this](const QString &text) { logAppended(text); };
    hooks.storeAll = [this] { storing_->storeAll(); };
    hooks.showMenu = [this] { statusItem_->popUp(); };
    hooks.activateProfileAtRow = [this](int row) {
        // The order matters. The refresh brings the table up to date so that the row number fits
        // its contents, the selection marks the layout, and activateProfile(), which takes no
        // argument, works from that selection.
        page_->refresh();
        page_->profileTable()->selectRow(row);
        profiles_->activateProfile();
    };
    hooks.settingsChanged = [this] { workspace_->settingsChanged(); };
    hooks.refreshUpdateControls = [this] { refreshUpdateControls(); };

    QYShellState &state = context_.state;
    // The shell asks these three questions through its state without knowing the window classes.
    // The destructor resets the same three, so a question added here needs a reset there.
    state.editorOpen = [this] { return profiles_->editorVisible(); };
    state.hasSheet = [this] { return attachedSheet() != nullptr; };
    state.hasModalWindow = [] { return QApplication::activeModalWidget() != nullptr; };
}

// ---- what the hooks and commands do

QWidget *QYWorkspaceAssembly::attachedSheet() const {
    return QYAttachedSheet(workspace_ ? workspace_->window() : nullptr);
}

// A snapshot for one opening of the menu. The window switcher and dock preview values go through
// helpers that prefer the settings page, just as the toggle commands do, so the check mark and the
// click concern the same object.
QYStatusMenuState QYWorkspaceAssembly::statusMenuState() const {
    const QYFeatureSet &features = context_.features;
    const LYUpdateController *updates = context_.updateController;
    return QYStatusMenuState{.busy = context_.state.busy,
                             .sessionActive = context_.state.sessionActive,
                             .canCheckForUpdates = updates && updates->canCheckForUpdates(),
                             .appSwitcherEnabled = enabled(features.appSwitcher),
                             .windowSwitcherEnabled = windowSwitcherEnabled(),
                             .dockPreviewEnabled = dockPreviewEnabled(),
                             .focusEnabled = enabled(features.focusDimmer)};
}

void QYWorkspaceAssembly::logAppended(const QString &text) {
    page_->showStatus(text);
    page_->updateRecordSelection();
    // The page shows just the new line, while the log view is refilled with the whole log. A null
    // view is skipped; showLogs() fills the text when the log is asked for.
    if (QPlainTextEdit *view = workspace_->builtLogText()) {
        view->setPlainText(context_.log.text());
        // The maximum is read after the text is set, because the new text changes the scroll
        // range; this keeps the newest line in sight.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
}

void QYWorkspaceAssembly::showPermission(const QYPermissionStatus &status) {
    QYLabel *label = page_->permissionLabel();
    label->setText(status.text);
    label->setToolTip(status.text);
    // The text and the symbol follow separate flags: with textWarning false and symbolGranted
    // false, the label has the secondary colour while the icon is orange.
    label->setTextColor(status.textWarning ? QYColorRole::SystemOrange : QYColorRole::SecondaryLabel);
    QYSymbolView *icon = page_->permissionIcon();
    icon->setSymbolName(status.symbol, status.symbolDescription);
    icon->setTint(status.symbolGranted ? QYColorRole::SystemGreen : QYColorRole::SystemOrange);
}

void QYWorkspaceAssembly::showSection(int section) {
    workspace_->showSection(section);
}

void QYWorkspaceAssembly::showLogs() {
    // The text is set before the section is shown, so the page does not appear with an outdated
    // log; later lines arrive through logAppended().
    if (QPlainTextEdit *view = workspace_->logText())
        view->setPlainText(context_.log.text());
    showSection(QYWorkspaceWindow::History);
}

void QYWorkspaceAssembly::quickStart() {
    // Switching overlays are cancelled on every call, also when the help window already exists and
    // is only presented again.
    cancelSwitchingOverlays();
    if (!helpWindow_) {
        helpWindow_ = QYMakeWindow<QYHelpWindow>(QYWindowKind::Regular);
        // Closing the help window brings the workspace back on the section current at that time,
        // not the one shown when the help was opened.
        helpWindow_->onClose = [this] { showSection(workspace_->currentSection()); };
    }
    helpWindow_->present();
}

// The road every hide takes: the workspace counts the program hidden, so a
// click on its Dock icon unhides it, and its document windows follow. The
// desktop viewer and the status item are no windows of the program: they stay.
void QYWorkspaceAssembly::hideApplication() {
    // Unlike activateOwnApplication(), this tests the service pointer, so hiding does nothing on a
    // platform that supplies no workspace.
    if (Workspace *workspace = LYPlatform().services.workspace)
        workspace->hide(workspace->processIdentifier());
}

void QYWorkspaceAssembly::refreshUpdateControls() {
    if (aboutPage_)
        aboutPage_->refreshUpdateControls();
    // Only an open menu needs the update; a closed one reads its state afresh at the next opening.
    if (statusItem_->menu().isVisible())
        statusItem_->menuNeedsUpdate();
}

bool QYWorkspaceAssembly::windowSwitcherEnabled() const {
    // When the page exists its answer counts, even if the feature object would say otherwise; the
    // feature is asked only without a page. dockPreviewEnabled() follows the same rule.
    if (const LYWindowSwitcherPage *page = context_.windowSwitcherPage)
        return page->isEnabled();
    return enabled(context_.features.windowSwitcher);
}

bool QYWorkspaceAssembly::dockPreviewEnabled() const {
    if (const LYDockPreviewPage *page = context_.dockPreviewPage)
        return page->isEnabled();
    return enabled(context_.features.dockPreview);
}

bool QYWorkspaceAssembly::busy() const {
    return context_.state.busy;
}

void QYWorkspaceAssembly::cancelSwitchingOverlays() {
    // The one way to the overlay coordinator for quick start and for the hooks of the storing, the
    // profile manager and the window.
    context_.overlay.cancelSwitchingOverlays();
}
