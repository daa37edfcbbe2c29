/*
 * Owns the parts of application switching and connects them: the settings store, the event hub,
 * the app bar, the activation, the direct shortcuts and the settings page. A new settings document
 * passes through commit, which checks it, saves it and then hands the result to the parts.
 * Candidate lists pass through setCachedCandidates, which keeps the copy here and the one in the
 * bar equal. The hub's questions and key events are forwarded to the bar. The page and the direct
 * shortcuts are made later than the rest, so calls to them first check that they exist.
 */
#include "appswitcher/LYAppSwitcher.h"

#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcherPage.h"
#include "appswitcher/LYApplicationActivation.h"
#include "appswitcher/LYCandidateBuilder.h"
#include "appswitcher/LYCandidates.h"
#include "appswitcher/LYDirectShortcuts.h"
#include "appswitcher/LYManicoImporter.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYPaths.h"
#include "input/LYEventHub.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QWidget>

namespace {

// Bounds recent_, which would otherwise grow with each new application activated.
constexpr qsizetype LYRecentLimit = 200;

} // namespace

LYAppSwitcher::LYAppSwitcher()
    : LYAppSwitcher(LYDataFile(LYSwitcherFileName), LYDataFile(LYHealthLogFileName)) {}

// The hub receives this object while it is still being built. appBar_ is made only in the body, so
// questions about the bar can be answered only after that.
LYAppSwitcher::LYAppSwitcher(const QString &dataPath, const QString &healthLogPath)
    : store_(std::make_unique<LYSwitcherStore>(dataPath)),
      activation_(std::make_unique<LYApplicationActivation>()),
      candidateBuilder_(std::make_unique<LYCandidateBuilder>()),
      hub_(std::make_unique<LYEventHub>(callbacks, *this, healthLogPath)) {
    LYAppBar::Host host;
    host.rebuildCandidates = [this] { refreshCandidates(); };
    host.activateEntry = [this](const QJsonObject &entry) { activateEntry(entry, false); };
    host.dropPendingActivations = [this] { dropPendingActivations(); };
    host.onWillActivateApplication = [this] { LYNotify(onWillActivateApplication); };
    host.cancelWindowSwitcher = [this] { LYNotify(callbacks.cancelWindowSwitcher); };
    host.heldByAnotherFeature = [this](quint16 keyCode, quint32 modifiers) {
        // shortcutConflict is looked up on each call, so it may be set after construction; until
        // then no key counts as held. An empty name counts as no holder too.
        const std::optional<QString> holder =
            shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt;
        return holder && !holder->isEmpty();
    };
    appBar_ = std::make_unique<LYAppBar>(*hub_, std::move(host));

    // These callbacks are asked when needed and not copied as values, so the activation sees the
    // preview, the session and the settings as they are at that moment.
    activation_->previewShown = [this] { return appBar_->preview(); };
    activation_->sessionActive = [this] { return hub_->sessionActive(); };
    activation_->secureInputActive = [this] { return hub_->secureInputActive(); };
    activation_->hideFrontmost = [this] { return LYSwitcherFlag(settings(), "hideFrontmost"); };
    activation_->onWillActivateApplication = [this] { LYNotify(onWillActivateApplication); };
    activation_->alert = [this](const QString &text) { alert(text); };
    // Before the candidates, so that the bar already has the right mode when it builds the key
    // tables of the custom list.
    appBar_->applySettings(settings());
    cacheCustomCandidates();
}

// Members go in reverse order: the page, the direct shortcuts and the app bar
// before the hub they refer to.
LYAppSwitcher::~LYAppSwitcher() = default;

// ---- Settings

const QJsonObject &LYAppSwitcher::settings() const {
    return store_->settings();
}

const QString &LYAppSwitcher::loadWarning() const {
    return store_->loadWarning();
}

bool LYAppSwitcher::loadBlocked() const {
    return store_->loadBlocked();
}

const QString &LYAppSwitcher::dataPath() const {
    return store_->dataPath();
}

int LYAppSwitcher::mode() const {
    return LYSwitcherModeOf(settings());
}

// A store whose load is blocked counts as off, whatever the flag says.
bool LYAppSwitcher::isEnabled() const {
    return LYSwitcherFlag(settings(), "enabled") && !loadBlocked();
}

void LYAppSwitcher::toggleEnabled() {
    // Qt's JSON values are copied on write, so the edited copy shares nothing
    // with the settings in force.
    QJsonObject edited = settings();
    edited["enabled"] = !LYSwitcherFlag(settings(), "enabled");
    // The result can be ignored, as commit reports a refusal to the user itself.
    commit(edited);
}

// No part is reconfigured until the conflict check and the save have both succeeded. On either
// failure the user gets an alert, the page is told to sync its controls and the caller gets false.
bool LYAppSwitcher::commit(const QJsonObject &document) {
    if (const auto conflict = configurationConflict(document)) {
        alert(*conflict);
        syncControls();
        return false;
    }
    LYError error;
    if (!store_->save(document, &error)) {
        alert(error.description);
        syncControls();
        return false;
    }
    // The mode has to reach the bar before the lists, since its key tables depend on it.
    // cacheCustomCandidates and refreshCandidates divide the modes between them: the first acts
    // only in custom mode, the second only in the others. dismiss ends a chord or preview that
    // still holds the former list.
    appBar_->applySettings(settings());
    configureDirectShortcuts();
    cacheCustomCandidates();
    appBar_->dismiss();
    refreshCandidates();
    syncControls();
    hub_->refreshHealth();
    return true;
}

void LYAppSwitcher::alert(const QString &text) {
    // An empty text falls back to a general message that the operation failed. Before the page
    // exists the alert has no sheet window.
    LYAlert alert{QStringLiteral("应用切换设置"),
                  text.isEmpty() ? QStringLiteral("操作失败") : text,
                  {QStringLiteral("知道了")}};
    alert.sheetWindow = page_ ? page_->sheetWindow() : nullptr;
    LYPlatform().alerts().runModal(alert);
}

// ---- Manico

bool LYAppSwitcher::importManico(LYError *error) {
    const auto conflict = [this](const QJsonObject &configuration) {
        return configurationConflict(configuration);
    };
    // A failure goes back through error with no alert from here, unlike in commit, and leaves the
    // bar and the shortcuts as they were.
    if (!LYManicoImporter::merge(*store_, conflict, error))
        return false;
    appBar_->applySettings(settings());
    appBar_->dismiss();
    // Differs from commit: the applications become the candidate list without a look at mode(),
    // and the direct shortcuts are configured with true and not with LYDirectShortcutsWanted.
    setCachedCandidates(settings().value("applications").toArray());
    if (directShortcuts_)
        directShortcuts_->configureApplications(cachedCandidates_, true);
    syncControls();
    hub_->refreshHealth();
    return true;
}

// ---- The settings page

LYAppSwitcherPage &LYAppSwitcher::ensurePage() {
    // Made on first request, so a program whose settings are never opened never builds the page.
    if (!page_)
        page_ = std::make_unique<LYAppSwitcherPage>(*this);
    return *page_;
}

QWidget *LYAppSwitcher::embeddedViewForWindow(QWidget *window) {
    return ensurePage().embeddedViewForWindow(window);
}

QWidget *LYAppSwitcher::preferencesView() {
    return ensurePage().preferencesView();
}

void LYAppSwitcher::syncControls() {
    if (page_)
        page_->syncControls();
}

// ---- Conflicts

std::optional<QString> LYAppSwitcher::conflictForKeyCode(quint32 keyCode, quint32 modifiers) const {
    // Checks a single key against the settings in force; configurationConflict goes the other way
    // and checks a whole configuration with the help of shortcutConflict.
    return LYSwitcherKeyConflict(keyCode, modifiers, settings());
}

std::optional<QString> LYAppSwitcher::configurationConflict(const QJsonObject &configuration) const {
    return LYSwitcherConfigurationConflict(configuration, shortcutConflict);
}

// ---- Candidates

std::optional<QJsonObject> LYAppSwitcher::applicationAtURL(const QString &path, const QString &key) const {
    return LYApplicationEntry(path, key);
}

QJsonArray LYAppSwitcher::runningEntries() const {
    return LYRunningEntries(recent_);
}

QJsonArray LYAppSwitcher::buildCandidates() {
    return candidateBuilder_->build(settings(), recent_);
}

// The custom list is copied when the settings are loaded or committed and
// never rebuilt.
void LYAppSwitcher::cacheCustomCandidates() {
    if (mode() == LYModeCustom)
        setCachedCandidates(settings().value("applications").toArray());
}

// refreshCandidates compares new lists with cachedCandidates_. A list given to the bar alone would
// make that comparison miss a change or report a false one.
void LYAppSwitcher::setCachedCandidates(const QJsonArray &candidates) {
    cachedCandidates_ = candidates;
    appBar_->setCachedCandidates(candidates);
}

void LYAppSwitcher::refreshCandidates() {
    if (mode() == LYModeCustom)
        return;
    const QJsonArray built = buildCandidates();
    // An equal list stops here, which spares the bar new key tables and the page a reload. Order
    // counts in the comparison, so a mere change of recency passes when it reorders the list.
    if (built == cachedCandidates_)
        return;
    setCachedCandidates(built);
    if (page_)
        page_->reloadTable();
}

void LYAppSwitcher::candidatesChanged() {
    // Told in every mode, because in custom mode refreshCandidates returns at once.
    if (page_)
        page_->applicationsChanged();
    refreshCandidates();
}

// Removing first keeps each identifier in the list once: 1, 2, 3 becomes 3, 1, 2 when 3 is
// activated. Beyond the limit the least recent one drops out.
void LYAppSwitcher::moveToFront(const QString &bundleID) {
    recent_.removeAll(bundleID);
    recent_.prepend(bundleID);
    while (recent_.size() > LYRecentLimit)
        recent_.removeLast();
}

void LYAppSwitcher::applicationActivated(const QVariantMap &userInfo) {
    Workspace &workspace = LYPlatform().workspace();
    const auto app = workspace.runningApplication(userInfo.value(LYWorkspaceApplicationPIDKey).toInt());
    // The process may be gone by now, and recent_ knows applications only by bundle identifier, so
    // one without an identifier cannot be recorded.
    if (!app || app->activationPolicy != LYActivationPolicy::Regular || app->bundleIdentifier.isEmpty())
        return;
    // Activating this program itself leaves the order alone. The comparison is by bundle
    // identifier, so a second process of the same bundle is left out too.
    const auto own = workspace.runningApplication(workspace.processIdentifier());
    if (own && own->bundleIdentifier == app->bundleIdentifier)
        return;
    // Comes before the refresh, which builds the list from recent_.
    moveToFront(app->bundleIdentifier);
    refreshCandidates();
}

// ---- Activation

void LYAppSwitcher::activateEntry(const QJsonObject &entry, bool directShortcut) {
    activation_->activateEntry(entry, directShortcut);
}

void LYAppSwitcher::dropPendingActivations() {
    activation_->advanceGeneration();
}

// ---- Direct shortcuts

void LYAppSwitcher::configureDirectShortcuts() {
    // Does nothing before the first hubStarting, which calls this itself once the shortcuts exist,
    // so settings committed earlier still reach them.
    if (directShortcuts_)
        directShortcuts_->configureApplications(settings().value("applications").toArray(),
                                                LYDirectShortcutsWanted(settings()));
}

// Each start replaces the direct shortcuts and refills recent_ from the regular applications now
// running, so those not activated since are listed too. Entries from here are activated with
// directShortcut true, those from the bar with false.
void LYAppSwitcher::hubStarting() {
    directShortcuts_ =
        std::make_unique<LYDirectShortcuts>([this](const QJsonObject &entry) { activateEntry(entry, true); });
    configureDirectShortcuts();
    Workspace &workspace = LYPlatform().workspace();
    recent_.clear();
    for (const LYRunningApplication &app : workspace.runningApplications())
        if (app.activationPolicy == LYActivationPolicy::Regular && !app.bundleIdentifier.isEmpty())
            recent_.append(app.bundleIdentifier);
    refreshCandidates();
    if (const auto frontmost = workspace.frontmostApplication();
        frontmost && !frontmost->bundleIdentifier.isEmpty())
        moveToFront(frontmost->bundleIdentifier);
}

void LYAppSwitcher::stopDirectShortcuts() {
    if (directShortcuts_)
        directShortcuts_->stop();
}

void LYAppSwitcher::setDirectShortcutsAvailable(bool available) {
    if (directShortcuts_)
        directShortcuts_->setAvailable(available);
}

void LYAppSwitcher::rebuildDirectShortcuts() {
    if (directShortcuts_)
        directShortcuts_->rebuildRegistrations();
}

QString LYAppSwitcher::directShortcutsSummary() {
    return directShortcuts_ ? directShortcuts_->statusSummary() : QString();
}

// ---- The hub's questions

bool LYAppSwitcher::appSwitchingEnabled() {
    // The flag alone, unlike isEnabled; a blocked load is a separate question, answered by
    // settingsLoadBlocked.
    return LYSwitcherFlag(settings(), "enabled");
}

bool LYAppSwitcher::settingsLoadBlocked() {
    return loadBlocked();
}

bool LYAppSwitcher::appBarChordHeld() {
    return appBar_->chordHeld();
}

bool LYAppSwitcher::appBarPreviewShowing() {
    return appBar_->preview();
}

void LYAppSwitcher::dismissAppBar() {
    appBar_->dismiss();
}

const InputEvent *LYAppSwitcher::appBarKeyEvent(const InputEvent *event, quint32 type) {
    return appBar_->keyEvent(event, type);
}

void LYAppSwitcher::healthRefreshed(const LYHubHealth &health) {
    // Kept even without a page, since the page may be made only after this report.
    lastHealth_ = health;
    if (page_)
        page_->showHealth(health);
}
