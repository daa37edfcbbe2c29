/*
 * Answers for the workspace from the simulated desktop: which applications run, their icons and
 * names, and the opening of applications and URLs. Running applications belong to the desktop and
 * are read and changed under its lock. This class adds the installed applications, the failures
 * set in advance, and the lists of what was opened. installApplication and launchedLocked fill the
 * installed entries, from which openApplication launches when nothing runs at the path.
 */
#include "platform/sim/SimWorkspace.h"

#include "platform/sim/SimDesktop.h"

#include "base/Dispatch.h"
#include "base/LYEchoedText.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimSystemSettings.h"

#include <QDir>
#include <QFileInfo>

// The records are kept between calls. A changed application count rebuilds them all, while a mere
// change of the frontmost application corrects the active flags alone.
QList<LYRunningApplication> SimWorkspace::runningApplications() {
    auto guard = desktop_.lock();
    const qint32 front = desktop_.frontmostLocked();
    if (recordsMadeAt_ != desktop_.applicationChanges_) {
        records_.clear();
        for (const auto &app : desktop_.applications_)
            if (!app->terminated_)
                records_.append(app->recordLocked());
        recordsMadeAt_ = desktop_.applicationChanges_;
    } else if (recordsFront_ != front) {
        // Reads go through at(), and a record is written only when its flag differs, so the list
        // is not detached from copies callers still hold without need. When the front moves from
        // pid 10 to 12, just those two records are written.
        for (qsizetype i = 0; i < records_.size(); ++i)
            if (const bool active = records_.at(i).pid == front; records_.at(i).active != active)
                records_[i].active = active;
    }
    recordsFront_ = front;
    return records_;
}

std::optional<LYRunningApplication> SimWorkspace::runningApplication(qint32 pid) {
    auto guard = desktop_.lock();
    const SimApplication *app = desktop_.runningLocked(pid);
    return app ? std::optional(app->recordLocked()) : std::nullopt;
}

std::optional<LYRunningApplication> SimWorkspace::frontmostApplication() {
    // The pid is read before runningApplication takes the lock, so an application that ends in
    // between gives no answer.
    return runningApplication(desktop_.frontmostPID());
}

// True means that the request was handed to the desktop. The options are ignored, and an
// application that prohibits or refuses activation gives false.
bool SimWorkspace::activate(qint32 pid, unsigned) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app || app->activationPolicy_ == LYActivationPolicy::Prohibited || app->refusesActivation_)
        return false;
    desktop_.requestActivationLocked(*app);
    return true;
}

// Fails only for a pid that is not running; hiding an application that is already hidden gives
// true as well.
bool SimWorkspace::hide(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.setHiddenLocked(*app, true);
    return true;
}

bool SimWorkspace::unhide(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.setHiddenLocked(*app, false);
    return true;
}

bool SimWorkspace::terminate(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.terminateLocked(*app);
    return true;
}

qint32 SimWorkspace::processIdentifier() {
    return desktop_.ownPID_;
}

QImage SimWorkspace::genericApplicationIcon() {
    return SimApplication::tileIcon(QColor(Qt::gray));
}

QImage SimWorkspace::iconForFile(const QString &path) {
    QImage icon;
    {
        auto guard = desktop_.lock();
        // The path is cleaned so that "/Applications/Demo.app/" matches an entry without the final
        // slash. The generic icon is drawn after the lock is released.
        icon = bundleIconLocked(QDir::cleanPath(path));
    }
    return icon.isNull() ? genericApplicationIcon() : icon;
}

// The icon of the application bundle at path, the latest launched from there
// first; null when the world has none there or it has no icon.
QImage SimWorkspace::bundleIconLocked(const QString &path) const {
    // Terminated applications are not skipped here. The first match on the path decides even when
    // its icon is null; the installed entry is then not consulted.
    for (auto app = desktop_.applications_.crbegin(); app != desktop_.applications_.crend(); ++app)
        if ((*app)->path_ == path)
            return (*app)->icon_;
    const auto installed = installed_.find(path);
    return installed == installed_.end() ? QImage() : SimApplication::iconOf(installed->second.spec);
}

// The file manager shows a bundle by its localized name, as its information
// list has it.
QString SimWorkspace::displayName(const QString &path) {
    const QString clean = QDir::cleanPath(path);
    // The display name goes before the plain bundle name. A value that is missing, empty or not a
    // string is passed over, and at the end the file name serves, extension included: "Demo.app".
    for (const QString &key : {QStringLiteral("CFBundleDisplayName"), QStringLiteral("CFBundleName")})
        if (const QVariant name = desktop_.bundles_->infoValue(clean, key);
            name.typeId() == QMetaType::QString && !name.toString().isEmpty())
            return name.toString();
    return QFileInfo(clean).fileName();
}

LYNotificationCenter &SimWorkspace::notificationCenter() {
    return desktop_.workspaceCenter_;
}

QString SimWorkspace::urlForApplication(const QString &bundleIdentifier) {
    auto guard = desktop_.lock();
    // Without this, an empty identifier would match any application whose own identifier is empty.
    if (bundleIdentifier.isEmpty())
        return {};
    // A running application's path goes before that of an installed one with the same identifier.
    if (const SimApplication *app = desktop_.runningLocked(bundleIdentifier))
        return app->path_;
    for (const auto &[path, installed] : installed_)
        if (installed.spec.bundleID == bundleIdentifier)
            return path;
    return {};
}

void SimWorkspace::openApplication(const QString &path,
                                   std::function<void(const QString &error)> completion) {
    // Stays null when the opening succeeds; completion receives it either way.
    QString error;
    {
        auto guard = desktop_.lock();
        // Each request is noted, also one that fails below. The path is kept and compared as
        // given, not cleaned as in iconForFile.
        opened_ << path;
        SimApplication *running = nullptr;
        // The loop does not stop at a match, so of several running from this path the last in the
        // list is taken.
        for (const auto &app : desktop_.applications_)
            if (!app->terminated_ && app->path_ == path)
                running = app.get();
        // A failure set by failOpening wins over everything else: an application already running
        // is not reopened then.
        if (const auto failure = openFailures_.find(path); failure != openFailures_.end())
            error = failure->second;
        else if (running)
            desktop_.reopenLocked(*running);
        else if (const auto bundle = installed_.find(path); bundle != installed_.end())
            desktop_.activateLocked(launchLocked(bundle->second));
        else
            error = QStringLiteral("找不到应用程序“%1”。").arg(LYEchoedText(path));
    }
    // The system answers later, as it does after a launch.
    if (completion)
        LYMainAsync([completion = std::move(completion), error] { completion(error); });
}

void SimWorkspace::installApplication(const SimApplicationSpec &spec,
                                      std::optional<QList<SimWindowSpec>> windowsAtLaunch) {
    auto guard = desktop_.lock();
    SimApplicationSpec filled = spec;
    // A spec named "Demo" without a path is installed at "/Applications/Demo.app". The path is the
    // key, so it must be filled in before the entry is stored.
    if (filled.path.isEmpty())
        filled.path = QStringLiteral("/Applications/%1.app").arg(spec.name);
    // Replaces an earlier entry at the same path, windows included, unlike launchedLocked.
    installed_[filled.path] = Installed{filled, std::move(windowsAtLaunch)};
    desktop_.bundles_->install(filled.path, filled.bundleID, filled.name);
}

void SimWorkspace::launchedLocked(const SimApplicationSpec &spec) {
    // try_emplace leaves an existing entry alone, so the launch windows given to
    // installApplication survive. A path first seen here gets no window list.
    installed_.try_emplace(spec.path, Installed{spec, std::nullopt});
}

SimApplication &SimWorkspace::launchLocked(const Installed &installed) {
    // A copy, so that clearing the launch date leaves the installed entry as it was.
    SimApplicationSpec launched = installed.spec;
    launched.launchDate.reset(); // it launches now
    SimApplication &app = desktop_.launchApplication(launched);
    // An empty list and no list differ: an empty one launches without windows, while none gives a
    // Regular application one window titled with its name, and other kinds nothing.
    if (installed.windowsAtLaunch) {
        for (const SimWindowSpec &window : *installed.windowsAtLaunch)
            app.addWindow(window);
    } else if (installed.spec.activationPolicy == LYActivationPolicy::Regular) {
        app.addWindow({.title = installed.spec.name, .frame = firstWindowFrameLocked()});
    }
    return app;
}

// A new document window's frame: centred in the main display's visible
// frame, at most 800 x 600 and never larger than nine tenths of it.
QRectF SimWorkspace::firstWindowFrameLocked() const {
    const SimDisplay *main = desktop_.displayLocked(desktop_.mainDisplay_);
    if (!main)
        return SimWindowSpec{}.frame;
    const QRectF visible = main->bounds.marginsRemoved(main->reserved);
    // A visible frame of 1440 x 875 gives 800 x 600; one of 800 x 500 gives 720 x 450, nine tenths
    // each way. The two sides are limited separately, so the proportions may change.
    const QSizeF size(std::min(800.0, visible.width() * 0.9), std::min(600.0, visible.height() * 0.9));
    QRectF frame(QPointF(), size);
    frame.moveCenter(visible.center());
    return frame;
}

// The failure holds for every later opening of the path until a null text clears it.
void SimWorkspace::failOpening(const QString &path, const QString &text) {
    auto guard = desktop_.lock();
    if (text.isNull())
        openFailures_.erase(path);
    else
        openFailures_[path] = text;
}

QStringList SimWorkspace::openedPaths() const {
    auto guard = desktop_.lock();
    return opened_;
}

// The URL is noted whatever comes of it, and the lock is released before the settings are asked to
// open it. URLs outside the settings' scheme count as opened without further action.
bool SimWorkspace::openURL(const QString &url) {
    {
        const auto locked = desktop_.lock();
        openedURLs_.append(url);
    }
    return !url.startsWith(SimSystemSettings::kScheme) || desktop_.systemSettings().open(url);
}

QStringList SimWorkspace::openedURLs() const {
    const auto locked = desktop_.lock();
    return openedURLs_;
}

bool SimWorkspace::accessibilityDisplayShouldIncreaseContrast() {
    const auto locked = desktop_.lock();
    return increaseContrast_;
}

// Changes the flag alone; no notice is posted from here.
void SimWorkspace::setIncreaseContrast(bool on) {
    const auto locked = desktop_.lock();
    increaseContrast_ = on;
}
